/*
 * Checks AssetWriter's passthrough inputs, which copy compressed packets read by
 * AssetReaderTrackOutput::packets into a new file without decoding them. Fixture files serve as
 * sources. After writing, readAudioPackets reads the first audio stream of source and copy
 * directly through libavformat, so the packets can be compared byte for byte. One test asks each
 * container which codecs it takes, with passthroughProblem and canAddPassthroughInput expected to
 * agree. The others copy AAC beside re-encoded H.264 via copyInterleaved, drop ADTS headers from
 * transport-stream AAC, and keep packet times on the decoded timeline. They also refuse PCM in MP4
 * while copying it exactly into MOV, and drop packets before a late session start.
 */
#include "platform/media/AssetReader.h"
#include "platform/media/AssetReaderTrackOutput.h"
#include "platform/media/AssetWriter.h"
#include "platform/media/AssetWriterInput.h"
#include "platform/media/VideoEncoderInput.h"

#include "WriterTestMedia.h"
#include "support/MediaFixtures.h"
#include "support/MediaProbe.h"
#include "support/RecordingFixtures.h"
#include "support/TempDir.h"

extern "C" {
#include <libavformat/avformat.h>
}

#include <QByteArray>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace platform::media;
using namespace testsupport;
using namespace writertest;

namespace
{

// One packet of a file's first audio stream, read with plain libavformat.
struct FilePacket {
    // The packet's bytes, copied out of FFmpeg's buffer.
    QByteArray data;
    // pts × time base; e.g. pts 1024 in a 1/48000 time base is about 0.0213 s.
    double start = 0; // seconds, the packet's own time
    double duration = 0;
};

struct FileAudio {
    std::vector<FilePacket> packets;
    QString codec;
};

// Returns an empty result and records a gtest failure when the file cannot be opened. The result
// also stays empty when the file has no audio stream.
FileAudio readAudioPackets(const QString& path)
{
    FileAudio audio;
    AVFormatContext* context = nullptr;
    if (avformat_open_input(&context, path.toUtf8().constData(), nullptr, nullptr) < 0) {
        ADD_FAILURE() << "cannot open " << path.toStdString();
        return audio;
    }
    // Reads ahead so that stream parameters are filled in before a stream is chosen; its result is
    // not checked.
    avformat_find_stream_info(context, nullptr);
    // FFmpeg's pick among the audio streams; packets of all other streams are skipped below.
    const int index = av_find_best_stream(context, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (index >= 0) {
        const AVStream* stream = context->streams[index];
        audio.codec = QString::fromLatin1(avcodec_get_name(stream->codecpar->codec_id));
        AVPacket* packet = av_packet_alloc();
        while (av_read_frame(context, packet) >= 0) {
            if (packet->stream_index == index)
                audio.packets.push_back(
                    { QByteArray(reinterpret_cast<const char*>(packet->data), packet->size),
                        double(packet->pts) * av_q2d(stream->time_base),
                        double(packet->duration) * av_q2d(stream->time_base) });
            // The one AVPacket is reused for every read, so its data is released each time,
            // whether or not it was kept.
            av_packet_unref(packet);
        }
        av_packet_free(&packet);
    }
    // Frees the context and sets the pointer to null.
    avformat_close_input(&context);
    return audio;
}

double audioDuration(const QString& path)
{
    const ProbeResult probed = probe(path);
    const ProbedStream* stream = probed.first(QStringLiteral("audio"));
    // 0 when the file has no audio stream.
    return stream ? stream->duration : 0;
}

// Hands every buffer of the outputs to its input, the earliest first, as a
// pipeline that interleaves decoded pictures with copied sound does.
void copyInterleaved(std::vector<std::pair<AssetReaderOutput*, AssetWriterInput*>> routes)
{
    // One buffer held back per route, plus whether that route's output has run dry.
    std::vector<std::optional<SampleBuffer>> waiting(routes.size());
    std::vector<bool> done(routes.size(), false);
    for (;;) {
        std::optional<size_t> earliest;
        for (size_t i = 0; i < routes.size(); ++i) {
            // Refills only empty slots. A route whose output returns nothing is done and its input
            // marked finished. Invalid buffers are thrown away and the next one is read.
            while (!done[i] && !waiting[i]) {
                waiting[i] = routes[i].first->copyNextSampleBuffer();
                if (!waiting[i]) {
                    done[i] = true;
                    routes[i].second->markAsFinished();
                } else if (!waiting[i]->isValid()) {
                    waiting[i].reset();
                }
            }
            // The strict < means that of two equal times the route listed first goes first.
            if (waiting[i]
                && (!earliest
                    || waiting[i]->presentationTime() < waiting[*earliest]->presentationTime()))
                earliest = i;
        }
        // Nothing waiting anywhere means every route is done.
        if (!earliest)
            return;
        // ASSERT in a void function returns from it at the first refused append.
        ASSERT_TRUE(routes[*earliest].second->append(*waiting[*earliest]));
        waiting[*earliest].reset();
    }
}

std::string describe(const AssetWriter& writer)
{
    return writer.error() ? writer.error()->description.toStdString() : std::string();
}

// A track as a file of that codec would describe it.
AssetTrack handMadeTrack(TrackKind kind, AVCodecID codec)
{
    // Fills in just the fields a container check would look at, with no data from any real file.
    CodecParametersPtr parameters(avcodec_parameters_alloc());
    parameters->codec_id = codec;
    AssetTrack track;
    track.kind = kind;
    if (kind == TrackKind::Audio) {
        parameters->codec_type = AVMEDIA_TYPE_AUDIO;
        parameters->sample_rate = 48000;
        av_channel_layout_default(&parameters->ch_layout, 2);
        // AC-3 frames hold 1536 samples, and 1024 is used for every other audio codec here.
        parameters->frame_size = codec == AV_CODEC_ID_AC3 ? 1536 : 1024;
        // FFmpeg's bits per sample for the codec, e.g. 16 or 24 for the PCM codecs below.
        parameters->bits_per_coded_sample = av_get_bits_per_sample(codec);
        track.timeBase = AVRational { 1, 48000 };
    } else {
        parameters->codec_type = AVMEDIA_TYPE_VIDEO;
        parameters->width = 160;
        parameters->height = 120;
        track.timeBase = AVRational { 1, 12800 };
    }
    track.codecParameters = std::move(parameters);
    return track;
}

VideoOutputSettings h264(int width, int height)
{
    VideoOutputSettings settings;
    settings.codec = platform::media::VideoCodec::h264;
    settings.width = width;
    settings.height = height;
    settings.frameDuration = MediaTime(1, 25);
    // 500000 bits per second, with frames 1/25 s apart.
    settings.averageBitRate = 500'000;
    return settings;
}

class AssetWriterPassthrough : public ::testing::Test
{
protected:
    // Runs before each test.
    void SetUp() override { quietFFmpeg(); }
    TempDir dir;
};

TEST_F(AssetWriterPassthrough, ContainersTakeTheCodecsTheirMuxersHold)
{
    struct Case {
        AssetFileType type;
        TrackKind kind;
        AVCodecID codec;
        bool accepted;
    };
    const Case cases[] = {
        { AssetFileType::mpeg4, TrackKind::Audio, AV_CODEC_ID_AAC, true },
        { AssetFileType::quickTimeMovie, TrackKind::Audio, AV_CODEC_ID_AAC, true },
        { AssetFileType::mpeg4, TrackKind::Audio, AV_CODEC_ID_AC3, true },
        { AssetFileType::mpeg4, TrackKind::Audio, AV_CODEC_ID_ALAC, true },
        { AssetFileType::quickTimeMovie, TrackKind::Audio, AV_CODEC_ID_ALAC, true },
        { AssetFileType::quickTimeMovie, TrackKind::Audio, AV_CODEC_ID_PCM_S16LE, true },
        { AssetFileType::quickTimeMovie, TrackKind::Audio, AV_CODEC_ID_PCM_S24BE, true },
        { AssetFileType::mpeg4, TrackKind::Audio, AV_CODEC_ID_PCM_S16LE, false },
        { AssetFileType::mpeg4, TrackKind::Audio, AV_CODEC_ID_PCM_S24LE, false },
        { AssetFileType::appleM4A, TrackKind::Audio, AV_CODEC_ID_PCM_S16LE, false },
        // The muxer's tables list these, but its set-up refuses them.
        { AssetFileType::quickTimeMovie, TrackKind::Audio, AV_CODEC_ID_FLAC, false },
        { AssetFileType::quickTimeMovie, TrackKind::Audio, AV_CODEC_ID_OPUS, false },
        { AssetFileType::mpeg4, TrackKind::Audio, AV_CODEC_ID_TRUEHD, false },
        { AssetFileType::wave, TrackKind::Audio, AV_CODEC_ID_AAC, false },
        { AssetFileType::wave, TrackKind::Audio, AV_CODEC_ID_PCM_S16LE, true },
        { AssetFileType::mpeg4, TrackKind::Video, AV_CODEC_ID_H264, true },
        { AssetFileType::mpeg4, TrackKind::Video, AV_CODEC_ID_PRORES, false },
        { AssetFileType::quickTimeMovie, TrackKind::Video, AV_CODEC_ID_PRORES, true },
        { AssetFileType::appleM4A, TrackKind::Video, AV_CODEC_ID_H264, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
            << displayName(c.type).toStdString() << " " << avcodec_get_name(c.codec));
        const auto writer = AssetWriter::create(dir.file(QStringLiteral("x")), c.type);
        // No problem must mean accepted, and the query below must give the same answer.
        const std::optional<MediaError> problem
            = writer->passthroughProblem(handMadeTrack(c.kind, c.codec));
        EXPECT_EQ(!problem, c.accepted) << (problem ? problem->description.toStdString() : "");
        EXPECT_EQ(writer->canAddPassthroughInput(handMadeTrack(c.kind, c.codec)), c.accepted);
        // A refusal must name the container by its display name.
        if (problem) {
            EXPECT_TRUE(problem->description.contains(displayName(c.type)))
                << problem->description.toStdString();
        }
    }

    // A track without its stream's description cannot be copied anywhere.
    AssetTrack bare;
    // A default AssetTrack has no codec parameters, so it is expected to be refused with a
    // MediaException on add.
    const auto writer = AssetWriter::create(dir.file(QStringLiteral("y")), AssetFileType::mpeg4);
    EXPECT_FALSE(writer->canAddPassthroughInput(bare));
    EXPECT_THROW(writer->addPassthroughInput(bare), MediaException);
}

class AacCopy : public AssetWriterPassthrough, public ::testing::WithParamInterface<AssetFileType>
{
};

// The sound of a test-pattern video is copied, its pictures re-encoded, both
// through one reader: every sound packet arrives unchanged and the sound
// lasts as long as the source's.
TEST_P(AacCopy, SoundPacketsArriveUnchangedBesideReencodedPictures)
{
    VideoFixtureOptions options;
    options.durationSeconds = 1.2;
    options.withAudio = true;
    const QString source = makeVideoFile(dir.file(QStringLiteral("source.mp4")), options);
    const auto asset = Asset::open(source);
    // Relies on the fixture having made both a video and an audio track.
    const AssetTrack videoTrack = *asset->firstTrack(TrackKind::Video);
    const AssetTrack audioTrack = *asset->firstTrack(TrackKind::Audio);
    ASSERT_TRUE(audioTrack.codecParameters);
    EXPECT_EQ(audioTrack.codecParameters->codec_id, AV_CODEC_ID_AAC);
    EXPECT_GT(audioTrack.timeBase.den, 0);

    // One reader feeds two outputs: decoded pictures and undecoded sound packets.
    AssetReader reader(asset);
    const auto pictures = AssetReaderTrackOutput::video(videoTrack);
    const auto sound = AssetReaderTrackOutput::packets(audioTrack);
    reader.addOutput(pictures);
    reader.addOutput(sound);
    ASSERT_TRUE(reader.startReading());

    const AssetFileType type = GetParam();
    const QString output = dir.file(QStringLiteral("copy.") + muxerName(type));
    const auto writer = AssetWriter::create(output, type);
    VideoEncoderInput* videoInput = writer->addInput(h264(options.width, options.height));
    // A passthrough input takes its media type from the track.
    AssetWriterInput* audioInput = writer->addPassthroughInput(audioTrack);
    EXPECT_EQ(audioInput->mediaType(), AssetWriterInput::MediaType::audio);
    ASSERT_TRUE(writer->startWriting()) << describe(*writer);
    writer->startSession(MediaTime::zero());
    // Both routes go through copyInterleaved, which marks each input finished when its output
    // ends.
    copyInterleaved({ { pictures.get(), videoInput }, { sound.get(), audioInput } });
    ASSERT_TRUE(writer->finishWriting()) << describe(*writer);
    EXPECT_EQ(reader.status(), AssetReaderStatus::Completed);

    const FileAudio original = readAudioPackets(source);
    const FileAudio copied = readAudioPackets(output);
    EXPECT_EQ(copied.codec, QStringLiteral("aac"));
    // The copy has exactly as many packets as the source, each byte for byte the same.
    ASSERT_EQ(copied.packets.size(), original.packets.size());
    for (size_t i = 0; i < original.packets.size(); ++i)
        ASSERT_EQ(copied.packets[i].data, original.packets[i].data) << "packet " << i;
    // One AAC packet holds 1024 frames, e.g. about 0.0213 s at 48000 Hz, the tolerance for the
    // duration comparison.
    const double packetSeconds = 1024.0 / options.audioSampleRate;
    EXPECT_NEAR(audioDuration(output), audioDuration(source), packetSeconds);
    EXPECT_NEAR(decodeAudio(output).frames(), decodeAudio(source).frames(), 1024);
    const DecodedVideo video = decodeVideo(output);
    // Re-encoding the pictures keeps their count.
    EXPECT_EQ(video.frameCount(), decodeVideo(source).frameCount());
}

INSTANTIATE_TEST_SUITE_P(Containers, AacCopy,
    ::testing::Values(AssetFileType::mpeg4, AssetFileType::quickTimeMovie),
    [](const auto& info) { return displayName(info.param).toStdString(); });

// AAC from a transport stream carries ADTS headers, which MP4 keeps in its
// stream description instead: the copy holds the same frames without them.
TEST_F(AssetWriterPassthrough, AacFromTransportStreamLosesOnlyItsAdtsHeaders)
{
    VideoFixtureOptions options;
    options.container = VideoContainer::MpegTs;
    options.durationSeconds = 1.0;
    options.withAudio = true;
    // The source is written as an MPEG transport stream, whose AAC packets carry ADTS headers.
    const QString source = makeVideoFile(dir.file(QStringLiteral("source.ts")), options);
    const auto asset = Asset::open(source);
    const AssetTrack track = *asset->firstTrack(TrackKind::Audio);

    const QString output = dir.file(QStringLiteral("copy.mp4"));
    const auto writer = AssetWriter::create(output, AssetFileType::mpeg4);
    AssetWriterInput* input = writer->addPassthroughInput(track);
    ASSERT_TRUE(writer->startWriting()) << describe(*writer);
    writer->startSession(MediaTime::zero());
    AssetReader reader(asset);
    const auto packets = AssetReaderTrackOutput::packets(track);
    reader.addOutput(packets);
    ASSERT_TRUE(reader.startReading());
    while (std::optional<SampleBuffer> buffer = packets->copyNextSampleBuffer())
        ASSERT_TRUE(input->append(*buffer)) << describe(*writer);
    ASSERT_TRUE(writer->finishWriting()) << describe(*writer);

    const FileAudio original = readAudioPackets(source);
    const FileAudio copied = readAudioPackets(output);
    ASSERT_EQ(copied.packets.size(), original.packets.size());
    for (size_t i = 0; i < original.packets.size(); ++i) {
        const QByteArray& adts = original.packets[i].data;
        ASSERT_GE(adts.size(), 9);
        // In ADTS the lowest bit of byte 1 is protection_absent: set, the header is 7 bytes;
        // clear, a 2-byte CRC makes it 9.
        const int header = (adts[1] & 1) ? 7 : 9; // 9 with a CRC
        // The copy must be exactly what follows the header.
        ASSERT_EQ(copied.packets[i].data, adts.mid(header)) << "packet " << i;
    }
    const DecodedAudio decoded = decodeAudio(output);
    ASSERT_TRUE(decoded.ok()) << decoded.error.toStdString();
    EXPECT_NEAR(decoded.frames(), decodeAudio(source).frames(), 1024);
    // The copy decodes to real sound, not to silence.
    EXPECT_GT(decoded.rms(0), 0.1);
}

// Packets carry the times the decoded sound of the same file has, on the
// asset's timeline: from 0 for a file whose clock starts late, continued
// across the restarted clock of joined recordings.
TEST_F(AssetWriterPassthrough, PacketTimesFollowTheDecodedTimeline)
{
    RecordingOptions options;
    options.container = VideoContainer::MpegTs;
    options.durationSeconds = 1.0;
    options.sound = RecordingSound::Aac;
    options.signal
        = [](double seconds) { return 0.3 * std::sin(2 * std::numbers::pi * 440 * seconds); };
    const QString part = makeRecording(dir.file(QStringLiteral("part.ts")), options);
    // The part is joined to itself, so the joined file's clock starts over partway through.
    const QString joined = joinFiles(dir.file(QStringLiteral("joined.ts")), part, part);

    for (const QString& path : { part, joined }) {
        SCOPED_TRACE(path.toStdString());
        const auto asset = Asset::open(path);
        const AssetTrack track = *asset->firstTrack(TrackKind::Audio);

        AssetReader packetReader(asset);
        const auto packets = AssetReaderTrackOutput::packets(track);
        packetReader.addOutput(packets);
        ASSERT_TRUE(packetReader.startReading());
        std::vector<SampleBuffer> copied;
        // Each buffer must be a packet with data; a packet reports no decoded frames, so
        // frameCount is 0.
        while (std::optional<SampleBuffer> buffer = packets->copyNextSampleBuffer()) {
            ASSERT_EQ(buffer->kind(), SampleBuffer::Kind::Packet);
            ASSERT_NE(buffer->packet(), nullptr);
            EXPECT_GT(buffer->packet()->size, 0);
            EXPECT_EQ(buffer->frameCount(), 0);
            copied.push_back(*buffer);
        }
        EXPECT_EQ(packetReader.status(), AssetReaderStatus::Completed);
        ASSERT_FALSE(copied.empty());

        AssetReader decodeReader(asset);
        const auto decoded = AssetReaderTrackOutput::audio(track);
        decodeReader.addOutput(decoded);
        ASSERT_TRUE(decodeReader.startReading());
        // Stays invalid until the first valid decoded buffer sets it. decodedEnd is updated with
        // the end of every valid buffer, so after the loop it holds the last one's end.
        MediaTime decodedStart = MediaTime::invalid();
        MediaTime decodedEnd;
        while (std::optional<SampleBuffer> buffer = decoded->copyNextSampleBuffer()) {
            if (!buffer->isValid())
                continue;
            if (!decodedStart.isValid())
                decodedStart = buffer->presentationTime();
            decodedEnd = buffer->presentationTime() + buffer->duration();
        }

        // Start and end must match the decoded ones to within one 1024-frame packet.
        const double packetSeconds = 1024.0 / options.sampleRate;
        EXPECT_NEAR(
            copied.front().presentationTime().seconds(), decodedStart.seconds(), packetSeconds);
        const SampleBuffer& last = copied.back();
        EXPECT_NEAR((last.presentationTime() + last.duration()).seconds(), decodedEnd.seconds(),
            packetSeconds);
        // Decode times must rise strictly across the whole file, including the joined file's
        // restart.
        for (size_t i = 1; i < copied.size(); ++i)
            ASSERT_GT(copied[i].decodeTime(), copied[i - 1].decodeTime()) << "packet " << i;
    }
}

// PCM cannot go into MP4, so it is refused there with a reason, before any
// file exists; in MOV the copy decodes to the very same samples.
TEST_F(AssetWriterPassthrough, PcmIsRefusedByMp4AndCopiedExactlyIntoMov)
{
    AudioFixtureOptions options;
    options.container = AudioContainer::Wav;
    options.bitDepth = 16;
    options.durationSeconds = 1.0;
    options.signal = Signal::Noise;
    // Noise rather than a tone, so a copy that altered any sample would show in the exact
    // comparison.
    const QString source = makeAudioFile(dir.file(QStringLiteral("source.wav")), options);
    const auto asset = Asset::open(source);
    const AssetTrack track = *asset->firstTrack(TrackKind::Audio);

    const QString mp4 = dir.file(QStringLiteral("refused.mp4"));
    const auto refusing = AssetWriter::create(mp4, AssetFileType::mpeg4);
    // The refusal must be given before any file exists and must name both PCM and MP4.
    const std::optional<MediaError> problem = refusing->passthroughProblem(track);
    ASSERT_TRUE(problem);
    EXPECT_FALSE(refusing->canAddPassthroughInput(track));
    EXPECT_TRUE(problem->description.contains(QStringLiteral("PCM")))
        << problem->description.toStdString();
    EXPECT_TRUE(problem->description.contains(QStringLiteral("MP4")))
        << problem->description.toStdString();
    EXPECT_THROW(refusing->addPassthroughInput(track), MediaException);
    EXPECT_FALSE(fileExists(mp4));

    const QString mov = dir.file(QStringLiteral("copy.mov"));
    const auto writer = AssetWriter::create(mov, AssetFileType::quickTimeMovie);
    ASSERT_TRUE(writer->canAddPassthroughInput(track));
    AssetWriterInput* input = writer->addPassthroughInput(track);
    ASSERT_TRUE(writer->startWriting()) << describe(*writer);
    writer->startSession(MediaTime::zero());
    // Decoded samples are not packets: the copy refuses them.
    EXPECT_FALSE(input->append(sine(SampleFormat::Int16, 48000, 2, 0, 1024)));

    AssetReader reader(asset);
    const auto packets = AssetReaderTrackOutput::packets(track);
    reader.addOutput(packets);
    ASSERT_TRUE(reader.startReading());
    while (std::optional<SampleBuffer> buffer = packets->copyNextSampleBuffer())
        ASSERT_TRUE(input->append(*buffer)) << describe(*writer);
    // Until the file is complete, nothing is under its name.
    EXPECT_FALSE(fileExists(mov));
    ASSERT_TRUE(writer->finishWriting()) << describe(*writer);

    EXPECT_EQ(probe(mov).first(QStringLiteral("audio"))->codecName, QStringLiteral("pcm_s16le"));
    const DecodedAudio original = decodeAudio(source);
    const DecodedAudio copied = decodeAudio(mov);
    ASSERT_TRUE(copied.ok()) << copied.error.toStdString();
    EXPECT_EQ(copied.sampleRate, original.sampleRate);
    EXPECT_EQ(copied.channels, original.channels);
    // Every decoded sample of the copy equals the source's.
    EXPECT_EQ(copied.samples, original.samples);
}

// With the session starting 0.5 s in, the packets that end before it are
// left out, the one reaching past it is kept, and the times count from it.
TEST_F(AssetWriterPassthrough, SessionStartDropsEarlierPacketsAndShiftsTimes)
{
    VideoFixtureOptions options;
    options.durationSeconds = 1.2;
    options.withAudio = true;
    const QString source = makeVideoFile(dir.file(QStringLiteral("source.mp4")), options);
    const auto asset = Asset::open(source);
    const AssetTrack track = *asset->firstTrack(TrackKind::Audio);

    // MediaTime(1, 2) is 0.5 s.
    const MediaTime sessionStart(1, 2);
    const QString output = dir.file(QStringLiteral("late.mp4"));
    const auto writer = AssetWriter::create(output, AssetFileType::mpeg4);
    AssetWriterInput* input = writer->addPassthroughInput(track);
    ASSERT_TRUE(writer->startWriting()) << describe(*writer);
    writer->startSession(sessionStart);

    AssetReader reader(asset);
    const auto packets = AssetReaderTrackOutput::packets(track);
    reader.addOutput(packets);
    ASSERT_TRUE(reader.startReading());
    std::vector<QByteArray> kept;
    while (std::optional<SampleBuffer> buffer = packets->copyNextSampleBuffer()) {
        ASSERT_TRUE(input->append(*buffer)) << describe(*writer);
        // Kept when the packet ends at or after 0.5 s. E.g. with 1024-frame packets at 48000 Hz,
        // the one starting at 23 × 1024 / 48000 ≈ 0.4907 s ends at 0.512 s and is kept, while the
        // one ending at 0.4907 s is dropped.
        if (buffer->presentationTime() + buffer->duration() >= sessionStart)
            kept.emplace_back(
                reinterpret_cast<const char*>(buffer->packet()->data), buffer->packet()->size);
    }
    // The input is marked finished by hand here, because no copyInterleaved call does it.
    input->markAsFinished();
    ASSERT_TRUE(writer->finishWriting()) << describe(*writer);

    const FileAudio original = readAudioPackets(source);
    const FileAudio copied = readAudioPackets(output);
    // At least one packet must have been dropped before the session start.
    ASSERT_LT(kept.size(), original.packets.size());
    ASSERT_EQ(copied.packets.size(), kept.size());
    for (size_t i = 0; i < kept.size(); ++i)
        ASSERT_EQ(copied.packets[i].data, kept[i]) << "packet " << i;
    // The first kept packet reaches past the session start, so it starts at
    // most one packet before the output's 0.
    const double packetSeconds = 1024.0 / options.audioSampleRate;
    EXPECT_LE(copied.packets.front().start, 0.0);
    // Times shift back by 0.5 s, so the packet from the example above starts at about -0.0093 s.
    EXPECT_GT(copied.packets.front().start, -packetSeconds);
    // The sound is expected to lose the 0.5 s before the session start, to within one packet.
    EXPECT_NEAR(
        audioDuration(output), audioDuration(source) - sessionStart.seconds(), packetSeconds);
}

} // namespace
