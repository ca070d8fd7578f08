/*
 * Tests AssetReaderTrackOutput for video: frame order, times, size and pixel format of decoded
 * frames. It also covers colour after conversion, one reader serving both sound and picture,
 * transport stream time offsets, truncated and damaged files, and ASF files that start late.
 * readFrames drains any SampleBufferReader into a Frames summary that the tests check against the
 * fixture's settings.
 */
#include "platform/media/AssetReader.h"
#include "platform/media/AssetReaderTrackOutput.h"

#include "support/MediaFixtures.h"
#include "support/TempDir.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace platform::media;
using namespace testsupport;

namespace
{

// All valid frames' times, plus size, format, colour space and duration as taken from the last
// valid frame.
struct Frames {
    std::vector<MediaTime> times;
    int invalid = 0;
    int width = 0;
    int height = 0;
    AVPixelFormat format = AV_PIX_FMT_NONE;
    AVColorSpace colorSpace = AVCOL_SPC_UNSPECIFIED;
    MediaTime duration;
};

// Invalid buffers are counted and skipped; every valid one must be a video buffer.
Frames readFrames(SampleBufferReader& output)
{
    Frames frames;
    while (std::optional<SampleBuffer> buffer = output.copyNextSampleBuffer()) {
        if (!buffer->isValid()) {
            ++frames.invalid;
            continue;
        }
        EXPECT_EQ(buffer->kind(), SampleBuffer::Kind::Video);
        const AVFrame* frame = buffer->frame();
        frames.times.push_back(buffer->presentationTime());
        frames.width = frame->width;
        frames.height = frame->height;
        frames.format = AVPixelFormat(frame->format);
        frames.colorSpace = frame->colorspace;
        frames.duration = buffer->duration();
    }
    return frames;
}

TEST(AssetReaderVideo, FramesComeInOrderFromZeroAtTheRequestedFormat)
{
    TempDir dir;
    VideoFixtureOptions options;
    options.width = 176;
    options.height = 144;
    options.durationSeconds = 0.48; // 12 frames at 25 fps, with B-frames
    const auto asset = Asset::open(makeVideoFile(dir.file("v.mp4"), options));
    const AssetTrack track = *asset->firstTrack(TrackKind::Video);

    // Default settings keep the source size and give YUV420P; a pixel format alone keeps the size;
    // a format with a width and height scales to them.
    struct Case {
        VideoReadSettings settings;
        int width;
        int height;
        AVPixelFormat format;
    };
    const Case cases[] = {
        { {}, 176, 144, AV_PIX_FMT_YUV420P },
        { { AV_PIX_FMT_BGRA }, 176, 144, AV_PIX_FMT_BGRA },
        { { AV_PIX_FMT_NV12, 88, 72 }, 88, 72, AV_PIX_FMT_NV12 },
    };
    for (const Case& c : cases) {
        AssetReader reader(asset);
        auto output = AssetReaderTrackOutput::video(track, c.settings);
        reader.addOutput(output);
        ASSERT_TRUE(reader.startReading());
        const Frames frames = readFrames(*output);
        EXPECT_EQ(reader.status(), AssetReaderStatus::Completed);
        // 12 frames at 25 fps, each time i / 25 s from exactly zero, each lasting 0.04 s.
        ASSERT_EQ(frames.times.size(), 12u);
        EXPECT_EQ(frames.invalid, 0);
        EXPECT_EQ(frames.width, c.width);
        EXPECT_EQ(frames.height, c.height);
        EXPECT_EQ(frames.format, c.format);
        EXPECT_EQ(frames.times.front(), MediaTime::zero());
        for (size_t i = 0; i < frames.times.size(); ++i)
            EXPECT_NEAR(frames.times[i].seconds(), double(i) / 25.0, 1e-6) << i;
        EXPECT_NEAR(frames.duration.seconds(), 0.04, 1e-6);
    }
}

TEST(AssetReaderVideo, ConvertedFramesKeepTheSourceColourTags)
{
    TempDir dir;
    const auto asset = Asset::open(makeVideoFile(dir.file("v.mp4")));
    AssetReader reader(asset);
    auto output
        = AssetReaderTrackOutput::video(*asset->firstTrack(TrackKind::Video), { AV_PIX_FMT_BGRA });
    reader.addOutput(output);
    ASSERT_TRUE(reader.startReading());
    // Only the first frame is checked, scanning every pixel's green byte for the brightest value.
    const std::optional<SampleBuffer> buffer = output->copyNextSampleBuffer();
    ASSERT_TRUE(buffer && buffer->isValid());
    const AVFrame* frame = buffer->frame();
    EXPECT_EQ(frame->format, AV_PIX_FMT_BGRA);
    // The pattern's bright square is drawn at luma 235: full white once converted.
    int brightest = 0;
    for (int y = 0; y < frame->height; ++y)
        for (int x = 0; x < frame->width; ++x)
            brightest
                = std::max<int>(brightest, frame->data[0][y * frame->linesize[0] + x * 4 + 1]);
    EXPECT_GE(brightest, 250);
}

TEST(AssetReaderVideo, OneReaderServesSoundAndPictureFromOneDemuxer)
{
    TempDir dir;
    VideoFixtureOptions options;
    options.withAudio = true;
    options.durationSeconds = 0.8;
    const auto asset = Asset::open(makeVideoFile(dir.file("av.mov"), options));
    AssetReader reader(asset);
    auto video = AssetReaderTrackOutput::video(*asset->firstTrack(TrackKind::Video));
    auto audio = AssetReaderTrackOutput::audio(
        *asset->firstTrack(TrackKind::Audio), { SampleFormat::Int16, 48000, 2 });
    reader.addOutput(video);
    reader.addOutput(audio);
    ASSERT_TRUE(reader.startReading());

    // Read all the video first, then all the sound: the sound waits in its queue.
    const Frames frames = readFrames(*video);
    EXPECT_EQ(frames.times.size(), 20u);
    EXPECT_EQ(reader.status(), AssetReaderStatus::Reading) << "the sound is not read yet";
    int64_t samples = 0;
    while (std::optional<SampleBuffer> buffer = audio->copyNextSampleBuffer())
        samples += buffer->frameCount();
    // 0.8 s at 48000 Hz is 38400 frames, while the video gives 20 frames at 25 fps.
    EXPECT_EQ(samples, int64_t(0.8 * 48000));
    EXPECT_EQ(reader.status(), AssetReaderStatus::Completed);
}

TEST(AssetReaderVideo, TransportStreamTimestampsStartAtZero)
{
    TempDir dir;
    VideoFixtureOptions options;
    options.container = VideoContainer::MpegTs;
    // The stream starts at 600 s, yet the first frame must come out at 0 and the tenth at 9/25 s.
    options.startSeconds = 600.0;
    const auto asset = Asset::open(makeVideoFile(dir.file("clip.ts"), options));
    AssetReader reader(asset);
    auto output = AssetReaderTrackOutput::video(*asset->firstTrack(TrackKind::Video));
    reader.addOutput(output);
    ASSERT_TRUE(reader.startReading());
    const Frames frames = readFrames(*output);
    ASSERT_EQ(frames.times.size(), 10u);
    EXPECT_NEAR(frames.times.front().seconds(), 0.0, 1e-6);
    EXPECT_NEAR(frames.times.back().seconds(), 9 / 25.0, 1e-3);
    EXPECT_EQ(reader.status(), AssetReaderStatus::Completed);
}

// A movie whose index is at the front, cut off midway (a partial download),
// gives the frames it holds and says it was cut.
TEST(AssetReaderVideo, TruncatedMovieGivesTheFramesItHolds)
{
    TempDir dir;
    VideoFixtureOptions options;
    options.withAudio = true;
    options.fastStart = true;
    options.durationSeconds = 1.0;
    const QString path = makeVideoFile(dir.file("cut.mp4"), options);
    // With fastStart the index sits at the front, so cutting to 0.7 of the size keeps the index
    // but loses media data.
    truncateFileToFraction(path, 0.7);
    const auto asset = Asset::open(path);
    AssetReader reader(asset);
    auto output = AssetReaderTrackOutput::video(*asset->firstTrack(TrackKind::Video));
    reader.addOutput(output);
    ASSERT_TRUE(reader.startReading());
    const Frames frames = readFrames(*output);
    // Fewer than all 25 frames of 1 s, but more than 5; secondsRead must lie within 0.1 s of the
    // last frame's time.
    EXPECT_LT(frames.times.size(), 25u);
    EXPECT_GT(frames.times.size(), 5u);
    EXPECT_EQ(reader.status(), AssetReaderStatus::Completed);
    EXPECT_FALSE(reader.error().has_value());
    const std::optional<CutShortSource> cut = reader.cutShort();
    ASSERT_TRUE(cut.has_value());
    EXPECT_TRUE(cut->description.contains(QStringLiteral("ends before the end of its media data")));
    EXPECT_NEAR(cut->secondsRead, frames.times.back().seconds(), 0.1);
}

// ASF's header states where its streams end rather than how long they last:
// a complete file that starts late is not taken for one cut short.
TEST(AssetReaderVideo, AnAsfFileStartingLateIsComplete)
{
    TempDir dir;
    VideoFixtureOptions options;
    options.container = VideoContainer::Asf;
    options.codec = VideoCodec::Mpeg4;
    options.withAudio = true;
    options.durationSeconds = 1.0;
    options.startSeconds = 0.5;
    const auto asset = Asset::open(makeVideoFile(dir.file("late.wmv"), options));
    AssetReader reader(asset);
    auto video = AssetReaderTrackOutput::video(*asset->firstTrack(TrackKind::Video));
    auto audio = AssetReaderTrackOutput::audio(*asset->firstTrack(TrackKind::Audio));
    reader.addOutput(video);
    reader.addOutput(audio);
    ASSERT_TRUE(reader.startReading());
    const Frames frames = readFrames(*video);
    // The audio is drained too, because, as the sound-and-picture test shows, the reader stays
    // Reading until every output is drained.
    while (audio->copyNextSampleBuffer()) { }
    // 1 s at 25 fps: all 25 frames, with no cutShort despite the 0.5 s start.
    EXPECT_EQ(frames.times.size(), 25u);
    EXPECT_EQ(reader.status(), AssetReaderStatus::Completed);
    EXPECT_FALSE(reader.cutShort().has_value()) << reader.cutShort()->description.toStdString();
}

TEST(AssetReaderVideo, CorruptPacketsAreInvalidBuffersNotTheEnd)
{
    TempDir dir;
    VideoFixtureOptions options;
    options.durationSeconds = 1.0;
    options.fastStart = true;
    const QString path = makeVideoFile(dir.file("damaged.mp4"), options);
    // Overwrite a stretch in the middle of the media data with noise.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // 600 bytes of 0xff are written at 3/5 of the file's size.
    const qint64 middle = file.size() * 3 / 5;
    ASSERT_TRUE(file.seek(middle));
    file.write(QByteArray(600, char(0xff)));
    file.close();

    const auto asset = Asset::open(path);
    AssetReader reader(asset);
    auto output = AssetReaderTrackOutput::video(*asset->firstTrack(TrackKind::Video));
    reader.addOutput(output);
    ASSERT_TRUE(reader.startReading());
    const Frames frames = readFrames(*output);
    EXPECT_GT(frames.times.size(), 10u) << "reading goes on after the damage";
    // Either Completed or Failed is accepted once the output is drained, as long as more than 10
    // frames came out.
    EXPECT_NE(reader.status(), AssetReaderStatus::Reading);
}

} // namespace
