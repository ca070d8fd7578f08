/*
 * Turns the convert-video options into VideoConversionSettings, starts VideoConverter.convertVideo
 * from this thread, and turns the event loop with runUntilFinished until the future ends. After
 * that, waitForFinished rethrows any failure the conversion stored, and failureText turns that
 * failure into the printed message. The stopwatch is read before the output is reopened to count
 * its frames, so the count is not part of the time. Any bad option returns exit code 1 before a
 * conversion starts.
 */
#include "BenchVerb.h"
#include "Interlacing.h"
#include "SoundOptions.h"

#include "ConversionEngine/errors/ConversionError.h"
#include "ConversionEngine/video/VideoConverter.h"
#include "platform/media/Asset.h"
#include "platform/media/MediaError.h"

#include <QCoreApplication>

#include <cmath>
#include <cstdio>
#include <map>

// quorvane-bench convert-video IN OUT --container mp4|mov --codec h264|hevc|prores422|prores4444
//     [--size 720p|1080p|4k] [--fps 23.976|...|60] [--crf N]
//     [--interlacing make-progressive|keep-original]
//     [--passthrough | --audio-codec aac|alac|pcm|he-aac|he-aac-v2 [--rate HZ] [--depth 16|24]
//      [--bitrate BPS] [--lufs TARGET | --dbfs TARGET]]
// Without sound options the sound is the converter's default AAC.
// Runs VideoConverter.convertVideo the way the batch does and prints the wall
// time, the output frames per second of wall time and the peak resident memory.
namespace
{

using namespace ConversionEngine;

// An unknown key gives nullopt, which the caller reports as an error instead of falling back to a
// default.
template <typename T> std::optional<T> lookup(const std::map<QString, T>& table, const QString& key)
{
    const auto found = table.find(key);
    return found == table.end() ? std::nullopt : std::optional<T>(found->second);
}

// Frames in the output's video track, from its length and rate.
int64_t outputFrames(const QString& path)
{
    // If the file cannot be opened, has no video track or has no valid duration, the count is 0
    // and the printed fps is then 0. For example, 10 s at 29.97 fps gives llround(299.7), which is
    // 300 frames.
    try {
        const auto asset = platform::media::Asset::open(path);
        const auto track = asset->firstTrack(platform::media::TrackKind::Video);
        if (!track || !track->timeRangeDuration.isValid())
            return 0;
        return std::llround(track->timeRangeDuration.seconds() * track->nominalFrameRate);
    } catch (const platform::media::MediaException&) {
        return 0;
    }
}

QString failureText(const std::exception_ptr& failure)
{
    // Rethrowing recovers the exception's type: a ConversionError gives its own description, and
    // any other std::exception gives its what() text.
    try {
        std::rethrow_exception(failure);
    } catch (const ConversionError& error) {
        return error.errorDescription();
    } catch (const std::exception& error) {
        return QString::fromUtf8(error.what());
    }
}

int convertVideo(const QStringList& args)
{
    const bench::Options options(args);
    if (options.positional().size() != 2)
        return bench::fail(QStringLiteral("convert-video needs IN and OUT"));

    const std::map<QString, VideoFormat> containers { { QStringLiteral("mp4"), VideoFormat::mp4 },
        { QStringLiteral("mov"), VideoFormat::mov } };
    const std::map<QString, VideoCodec> codecs { { QStringLiteral("h264"), VideoCodec::h264 },
        { QStringLiteral("hevc"), VideoCodec::hevc },
        { QStringLiteral("prores422"), VideoCodec::prores422 },
        { QStringLiteral("prores4444"), VideoCodec::prores4444 } };
    const std::map<QString, VideoResolution> sizes { { QStringLiteral("720p"),
                                                         VideoResolution::hd720 },
        { QStringLiteral("1080p"), VideoResolution::hd1080 },
        { QStringLiteral("4k"), VideoResolution::uhd4k } };

    const auto container
        = lookup(containers, options.value(QStringLiteral("container"), QStringLiteral("mp4")));
    const auto codec
        = lookup(codecs, options.value(QStringLiteral("codec"), QStringLiteral("h264")));
    // The container defaults to mp4 and the codec to h264; a misspelling of either gets the same
    // single message.
    if (!container || !codec)
        return bench::fail(QStringLiteral("unknown --container or --codec"));
    // The resolution stays empty when --size is absent.
    std::optional<VideoResolution> resolution;
    if (const auto size = options.value(QStringLiteral("size"))) {
        resolution = lookup(sizes, *size);
        if (!resolution)
            return bench::fail(QStringLiteral("unknown --size ") + *size);
    }
    VideoFrameRate frameRate = VideoFrameRate::source;
    if (const auto fps = options.value(QStringLiteral("fps"))) {
        const auto rate = fromRawValue<VideoFrameRate>(*fps);
        // Only a named rate can replace the default source rate; a --fps value that maps to source
        // is refused.
        if (!rate || *rate == VideoFrameRate::source)
            return bench::fail(QStringLiteral("unknown --fps ") + *fps);
        frameRate = *rate;
    }
    bool crfIsNumber = false;
    // The CRF defaults to 23. Both "--crf abc" and a bare "--crf" (an empty string) fail the
    // number check.
    const int crf = options.value(QStringLiteral("crf"), QStringLiteral("23")).toInt(&crfIsNumber);
    if (!crfIsNumber)
        return bench::fail(QStringLiteral("--crf needs a number"));

    const auto makeProgressive = bench::makeProgressiveOption(options);
    if (!makeProgressive)
        return bench::fail(QStringLiteral("unknown --interlacing"));

    // This is aggregate initialization, so the order of the values must follow the field order of
    // VideoConversionSettings.
    VideoConversionSettings settings { *container, *codec, resolution, ResolutionMode::fit,
        frameRate, QualityMode::constant(crf), VideoExportQuality::high };
    settings.sound.passthrough = options.has(QStringLiteral("passthrough"));
    // --passthrough takes precedence: --audio-codec and the sound options are read only when it is
    // absent. Without either option, settings.sound.encoding is left as constructed.
    if (!settings.sound.passthrough && options.has(QStringLiteral("audio-codec"))) {
        AudioSettings sound {};
        if (const auto problem = bench::readEngineSound(
                options, QStringLiteral("audio-codec"), QStringLiteral("aac"), sound))
            return bench::fail(*problem);
        settings.sound.encoding = sound;
    }
    const QString input = options.positional().at(0);
    const QString output = options.positional().at(1);

    VideoConverter converter;
    const bench::Stopwatch stopwatch;
    // The stopwatch is already running here, so the probe of the input for interlacing counts in
    // the measured seconds.
    const auto deinterlacing = *makeProgressive ? bench::windowDeinterlacing(input) : std::nullopt;
    QFuture<void> future = converter.convertVideo(input, output, settings, deinterlacing);
    // This wait does not rethrow a failure; waitForFinished below does, and it runs after the time
    // is taken.
    bench::runUntilFinished(future);
    const double seconds = stopwatch.seconds();

    try {
        future.waitForFinished();
    } catch (...) {
        return bench::fail(failureText(std::current_exception()));
    }
    // The frames are counted from the written file, so a --fps change shows in the printed figure.
    const int64_t frames = outputFrames(output);
    std::printf("seconds=%.3f fps=%.1f peak_rss_mb=%.1f\n", seconds,
        seconds > 0 ? double(frames) / seconds : 0.0, bench::peakRssMb());
    return 0;
}

// The verb is registered under "convert-video" when the program starts.
const bench::BenchVerb verb(QStringLiteral("convert-video"),
    QStringLiteral("IN OUT --container mp4|mov --codec h264|hevc|prores422|prores4444 "
                   "[--size 720p|1080p|4k] [--fps 23.976|24|25|29.97|30|50|59.94|60] [--crf N] "
                   "[--interlacing make-progressive|keep-original] [--passthrough | --audio-codec "
                   "aac|alac|pcm|he-aac|he-aac-v2 [--rate HZ] [--depth 16|24] [--bitrate BPS] "
                   "[--lufs TARGET | --dbfs TARGET]]"),
    convertVideo);

} // namespace
