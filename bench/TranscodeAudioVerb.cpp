// quorvane-bench transcode-audio IN OUT --codec aac|alac|pcm16|pcm24 [--rate HZ] [--bitrate BPS]
// The media layer alone: the first audio track read as float PCM and written
// straight through an AssetWriter, with no engine around it. The container
// comes from OUT's extension (wav, aiff, caf, m4a).

#include "BenchVerb.h"

#include "platform/media/Asset.h"
#include "platform/media/AssetReader.h"
#include "platform/media/AssetReaderTrackOutput.h"
#include "platform/media/AssetWriter.h"
#include "platform/media/AudioEncoderInput.h"

#include <QFileInfo>

#include <cstdio>

namespace
{

using namespace platform::media;

// The extension is lower-cased, so "OUT.WAV" is accepted, and both .aiff and .aif map to AIFF. Any
// other extension gives none, so the verb fails before IN is opened.
std::optional<AssetFileType> containerFor(const QString& path)
{
    const QString extension = QFileInfo(path).suffix().toLower();
    if (extension == QLatin1String("wav"))
        return AssetFileType::wave;
    if (extension == QLatin1String("aiff") || extension == QLatin1String("aif"))
        return AssetFileType::aiff;
    if (extension == QLatin1String("caf"))
        return AssetFileType::coreAudioFormat;
    if (extension == QLatin1String("m4a"))
        return AssetFileType::appleM4A;
    return std::nullopt;
}

int transcodeAudio(const QStringList& args)
{
    const bench::Options options(args);
    if (options.positional().size() != 2)
        return bench::fail(QStringLiteral("expected IN and OUT"));
    const QString in = options.positional()[0];
    const QString out = options.positional()[1];
    const std::optional<AssetFileType> container = containerFor(out);
    if (!container)
        return bench::fail(QStringLiteral("OUT must end in .wav, .aiff, .caf or .m4a"));

    try {
        // The stopwatch starts before IN is opened, so the time and the realtime figure include
        // opening and reading as well as encoding.
        const bench::Stopwatch stopwatch;
        const std::shared_ptr<const Asset> asset = Asset::open(in);
        const std::optional<AssetTrack> track = asset->firstTrack(TrackKind::Audio);
        if (!track)
            return bench::fail(QStringLiteral("no audio track"));

        AudioOutputSettings settings;
        settings.channels = track->channelCount;
        // Without --rate the track's own rate is kept.
        settings.sampleRate
            = options.value(QStringLiteral("rate"), QString::number(track->sampleRate)).toInt();
        // Without --codec the output is 16-bit PCM.
        const QString codec = options.value(QStringLiteral("codec"), QStringLiteral("pcm16"));
        if (codec == QLatin1String("aac")) {
            settings.codec = AudioCodec::aac;
            // The 256000 default, and --bitrate itself, apply only to aac; the other codecs ignore
            // --bitrate.
            settings.bitRate
                = options.value(QStringLiteral("bitrate"), QStringLiteral("256000")).toLongLong();
        } else if (codec == QLatin1String("alac")) {
            settings.codec = AudioCodec::alac;
            // ALAC writes 24 bits for any source deeper than 16 bits (a 20-bit or 32-bit track
            // becomes 24-bit), and 16 bits otherwise.
            settings.bitDepth = track->bitDepth > 16 ? 24 : 16;
        } else if (codec == QLatin1String("pcm16") || codec == QLatin1String("pcm24")) {
            settings.codec = AudioCodec::pcm;
            settings.bitDepth = codec == QLatin1String("pcm24") ? 24 : 16;
        } else {
            return bench::fail(QStringLiteral("unknown codec ") + codec);
        }

        AssetReader reader(asset);
        auto output = AssetReaderTrackOutput::audio(*track, AudioReadSettings {});
        reader.addOutput(output);
        std::unique_ptr<AssetWriter> writer = AssetWriter::create(out, *container);
        AudioEncoderInput* input = writer->addInput(settings);
        // Reading starts before writing. Each failure reports that component's own error
        // description when it has one.
        if (!reader.startReading())
            return bench::fail(
                reader.error() ? reader.error()->description : QStringLiteral("cannot read"));
        if (!writer->startWriting())
            return bench::fail(
                writer->error() ? writer->error()->description : QStringLiteral("cannot write"));
        writer->startSession(MediaTime::zero());
        // The loop ends when the output runs out of buffers or an append fails; invalid buffers
        // are skipped, not appended.
        while (std::optional<SampleBuffer> buffer = output->copyNextSampleBuffer()) {
            if (buffer->isValid() && !input->append(*buffer))
                break;
        }
        // This check comes after the loop. A read that ended early, or an append failure that left
        // reading unfinished, cancels the writer instead of finishing a short file.
        if (reader.status() != AssetReaderStatus::Completed) {
            writer->cancelWriting();
            return bench::fail(
                reader.error() ? reader.error()->description : QStringLiteral("read failed"));
        }
        // The input is marked finished before the writer is asked to finish.
        input->markAsFinished();
        if (!writer->finishWriting())
            return bench::fail(
                writer->error() ? writer->error()->description : QStringLiteral("write failed"));

        const double seconds = stopwatch.seconds();
        // The realtime figure is seconds of audio per second of wall-clock time: a 180 s file done
        // in 6 s prints 30.0.
        std::printf("seconds=%.3f realtime=%.1f peak_rss_mb=%.1f\n", seconds,
            asset->duration().seconds() / seconds, bench::peakRssMb());
        return 0;
    } catch (const MediaException& error) {
        return bench::fail(error.error().description);
    }
}

const bench::BenchVerb verb(QStringLiteral("transcode-audio"),
    QStringLiteral("IN OUT --codec aac|alac|pcm16|pcm24 [--rate HZ] [--bitrate BPS]"),
    transcodeAudio);

} // namespace
