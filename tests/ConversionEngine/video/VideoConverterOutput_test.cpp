// Outputs of whole conversions, decoded back as a user's tools would read them.
#include "VideoConverterTestSupport.h"

#include "platform/media/Asset.h"
#include "platform/media/AssetReader.h"
#include "platform/media/AssetReaderTrackOutput.h"

#include <QFileInfo>

#include <cmath>
#include <cstdlib>
#include <limits>

using namespace videotest;
using testsupport::VideoFixtureOptions;

namespace
{

// One row per container and codec pair. formatName is matched against each comma-separated part of
// the probe's format name, not the whole string.
struct CodecCase {
    const char* name;
    VideoFormat container;
    VideoCodec codec;
    const char* formatName; // what the file is, whatever its extension says
    const char* codecName;
    const char* codecTag;
    const char* pixelFormat; // as the decoder gives it back
};

// The source uses the fixture's defaults apart from its size. Every case expects 10 frames, about
// 0.4 s and no audio stream, so the expectations rest on those defaults: 10 frames over 0.4 s is
// one frame every 0.04 s.
TEST_F(VideoConverterTest, EachCodecIsWrittenWithItsTagAndPixelFormat)
{
    VideoFixtureOptions options;
    options.width = 160;
    options.height = 90;
    const QString input = source(QStringLiteral("in.mp4"), options);

    // The codec tags distinguish the H.264 and HEVC sample entries and the two ProRes flavours.
    // ProRes 422 decodes as 10-bit 4:2:2, while 4444 also brings an alpha plane.
    const CodecCase cases[] = {
        { "h264.mp4", VideoFormat::mp4, VideoCodec::h264, "mp4", "h264", "avc1", "yuv420p" },
        { "hevc.mp4", VideoFormat::mp4, VideoCodec::hevc, "mp4", "hevc", "hvc1", "yuv420p" },
        { "h264.m4v", VideoFormat::m4v, VideoCodec::h264, "mp4", "h264", "avc1", "yuv420p" },
        { "p422.mov", VideoFormat::mov, VideoCodec::prores422, "mov", "prores", "apcn",
            "yuv422p10le" },
        // ProRes is always a QuickTime movie, also under an .mp4 name.
        { "p4444.mp4", VideoFormat::mp4, VideoCodec::prores4444, "mov", "prores", "ap4h",
            "yuva444p12le" }, // FFmpeg decodes 4444 at 12 bits
    };
    for (const CodecCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QString output = dir.file(QString::fromLatin1(c.name));
        const std::exception_ptr failure
            = convert(input, output, videoSettings(c.container, c.codec));
        ASSERT_FALSE(failure) << describe(failure).toStdString();

        const testsupport::ProbeResult probe = testsupport::probe(output);
        ASSERT_TRUE(probe.ok()) << probe.error.toStdString();
        // Splitting on commas lets a probe that reports several names for one file kind still
        // match the expected one.
        EXPECT_TRUE(probe.formatName.split(QLatin1Char(',')).contains(QLatin1String(c.formatName)))
            << probe.formatName.toStdString();
        const testsupport::ProbedStream* video = probe.first(QStringLiteral("video"));
        ASSERT_TRUE(video);
        EXPECT_EQ(video->codecName, QLatin1String(c.codecName));
        EXPECT_EQ(video->codecTag, QLatin1String(c.codecTag));
        EXPECT_EQ(video->width, 160);
        EXPECT_EQ(video->height, 90);
        // The source is built without withAudio, and the output must not gain an audio stream.
        EXPECT_EQ(probe.first(QStringLiteral("audio")), nullptr);

        const testsupport::DecodedVideo decoded = testsupport::decodeVideo(output);
        ASSERT_TRUE(decoded.ok()) << decoded.error.toStdString();
        EXPECT_EQ(decoded.pixelFormat.toStdString(), c.pixelFormat);
        EXPECT_EQ(decoded.frameCount(), 10u);
        EXPECT_NEAR(probe.duration, 0.4, 0.03);
    }
}

TEST_F(VideoConverterTest, OddSizesAreMadeEvenAndPresetsFollowTheSizeRules)
{
    // A resolution of nullopt keeps the source size apart from rounding; a preset applies the size
    // rules traced in the cases below.
    struct Case {
        int width;
        int height;
        std::optional<VideoResolution> resolution;
        int expectedWidth;
        int expectedHeight;
    };
    // An odd side loses one pixel: 161×91 becomes 160×90 and 97×33 becomes 96×32. For 90×160 at
    // sd480, the height is 480 and the width is 480×90/160 = 270, which is already even.
    const Case cases[] = {
        { 161, 91, std::nullopt, 160, 90 },
        { 97, 33, std::nullopt, 96, 32 },
        // Same aspect ratio as the preset: the preset itself, scaled up.
        { 320, 240, VideoResolution::sd480, 640, 480 },
        // Another aspect ratio: the preset's height, the source's shape.
        { 90, 160, VideoResolution::sd480, 270, 480 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1×%2").arg(c.width).arg(c.height).toStdString());
        VideoFixtureOptions options;
        options.codec = testsupport::VideoCodec::ProRes; // takes odd sizes
        options.container = testsupport::VideoContainer::Mov;
        options.width = c.width;
        options.height = c.height;
        // 0.12 s gives the three frames checked below at the 0.04 s spacing the other tests
        // expect.
        options.durationSeconds = 0.12;
        const QString input
            = source(QStringLiteral("odd%1x%2.mov").arg(c.width).arg(c.height), options);
        const QString output = dir.file(QStringLiteral("out%1x%2.mp4").arg(c.width).arg(c.height));
        const std::exception_ptr failure = convert(
            input, output, videoSettings(VideoFormat::mp4, VideoCodec::h264, c.resolution));
        ASSERT_FALSE(failure) << describe(failure).toStdString();
        const testsupport::DecodedVideo decoded = testsupport::decodeVideo(output);
        ASSERT_TRUE(decoded.ok()) << decoded.error.toStdString();
        EXPECT_EQ(decoded.width, c.expectedWidth);
        EXPECT_EQ(decoded.height, c.expectedHeight);
        EXPECT_EQ(decoded.frameCount(), 3u);
    }
}

TEST_F(VideoConverterTest, PortraitRotationIsKeptAsDisplayMatrixOnEveryPath)
{
    VideoFixtureOptions options;
    options.width = 160;
    options.height = 90;
    options.rotationDegrees = 90;
    const QString input = source(QStringLiteral("portrait.mp4"), options);
    // The output is compared with the probed source value rather than with 90, so the test holds
    // whatever sign or convention the probe uses for the requested rotation.
    const std::optional<double> sourceRotation
        = testsupport::probe(input).first(QStringLiteral("video"))->rotation;
    ASSERT_TRUE(sourceRotation);
    ASSERT_NE(*sourceRotation, 0.0);

    // The paths cover H.264 and HEVC without changes, ProRes with a rate change, and a resize
    // combined with a rate change, so rotation is checked through each kind of processing.
    const VideoConversionSettings paths[] = {
        videoSettings(VideoFormat::mov, VideoCodec::h264),
        videoSettings(VideoFormat::mp4, VideoCodec::hevc),
        videoSettings(VideoFormat::mov, VideoCodec::prores422, std::nullopt, VideoFrameRate::fps50),
        videoSettings(
            VideoFormat::mp4, VideoCodec::h264, VideoResolution::sd480, VideoFrameRate::fps24),
    };
    int index = 0;
    for (const VideoConversionSettings& settings : paths) {
        SCOPED_TRACE(index);
        // Every output gets a .mov name even when MP4 is requested; only rotation and picture
        // shape are checked here.
        const QString output = dir.file(QStringLiteral("turned%1.mov").arg(index++));
        const std::exception_ptr failure = convert(input, output, settings);
        ASSERT_FALSE(failure) << describe(failure).toStdString();
        const testsupport::ProbeResult probe = testsupport::probe(output);
        const testsupport::ProbedStream* video = probe.first(QStringLiteral("video"));
        ASSERT_TRUE(video);
        ASSERT_TRUE(video->rotation);
        EXPECT_NEAR(*video->rotation, *sourceRotation, 0.01);
        // The stored pictures keep their landscape shape: nothing was cropped.
        EXPECT_GT(video->width, video->height);
    }
}

// expectedTimes must match the decoded count exactly, then each time within about a millisecond;
// an expectedRate of 0 skips the average-rate check.
struct RateCase {
    const char* name;
    int sourceNumerator;
    int sourceDenominator;
    VideoFrameRate requested;
    std::vector<double> expectedTimes; // seconds, in output order
    double expectedRate; // the stream's average rate; 0: not checked
};

// Joins the decoded times with spaces, for the failure message when the frame count differs.
std::string timesText(const std::vector<double>& times)
{
    std::string text;
    for (double time : times)
        text += std::to_string(time) + " ";
    return text;
}

// Times from `first` every `step` up to `count` points.
std::vector<double> grid(double first, double step, int count, std::vector<double> before = {})
{
    // Points are appended after any given ones, so a lone leading point comes first. For example,
    // grid(0.04, 1/60, 22, {0.0}) gives 0, 0.04, 0.0567 and so on up to 0.04 + 21/60 = 0.39.
    for (int k = 0; k < count; ++k)
        before.push_back(first + k * step);
    return before;
}

TEST_F(VideoConverterTest, FrameRatesAreRepeatedDroppedOrKeptOnTheirGrid)
{
    // One NTSC frame lasts 1001/30000 ≈ 0.03337 s.
    const double ntsc = 1001.0 / 30000.0;
    // For 25to2997 the times are 0, then 0.04 + k·0.03337 for k = 0 to 10, ending near 0.374. For
    // 2997kept they are twelve points ending at 11 × 0.03337 ≈ 0.367, at an average rate of about
    // 29.97.
    const RateCase cases[] = {
        // 10 frames at 25 fps. Repeats: the first frame at 0, then a 60 fps
        // grid from the second frame up to the last frame's end (0.4 s).
        // (The first frame standing alone lowers their average rate: not checked.)
        { "25to60", 25, 1, VideoFrameRate::fps60, grid(0.04, 1.0 / 60, 22, { 0.0 }), 0 },
        { "25to2997", 25, 1, VideoFrameRate::fps2997, grid(0.04, ntsc, 11, { 0.0 }), 0 },
        // An equal rate is laid on the grid from 0: the same ten frames.
        { "25to25", 25, 1, VideoFrameRate::fps25, grid(0, 0.04, 10), 25 },
        // 24 frames at 60 fps: dropped to the 25 and 24 fps grids from 0.
        { "60to25", 60, 1, VideoFrameRate::fps25, grid(0, 0.04, 10), 25 },
        { "60to24", 60, 1, VideoFrameRate::fps24, grid(0, 1.0 / 24, 10), 24 },
        // 12 frames at 29.97 fps, ending at 0.4004 s.
        { "2997to25", 30000, 1001, VideoFrameRate::fps25, grid(0, 0.04, 10), 25 },
        { "2997kept", 30000, 1001, VideoFrameRate::source, grid(0, ntsc, 12), 30000.0 / 1001 },
    };
    for (const RateCase& c : cases) {
        SCOPED_TRACE(c.name);
        VideoFixtureOptions options;
        options.width = 160;
        options.height = 90;
        options.frameRateNumerator = c.sourceNumerator;
        options.frameRateDenominator = c.sourceDenominator;
        options.durationSeconds = 0.4;
        const QString input = source(QString::fromLatin1(c.name) + QStringLiteral(".mp4"), options);
        const QString output = dir.file(QString::fromLatin1(c.name) + QStringLiteral("-out.mp4"));
        const std::exception_ptr failure = convert(input, output,
            videoSettings(VideoFormat::mp4, VideoCodec::h264, std::nullopt, c.requested));
        ASSERT_FALSE(failure) << describe(failure).toStdString();

        const testsupport::DecodedVideo decoded = testsupport::decodeVideo(output);
        ASSERT_TRUE(decoded.ok()) << decoded.error.toStdString();
        ASSERT_EQ(decoded.timestamps.size(), c.expectedTimes.size())
            << timesText(decoded.timestamps);
        for (size_t i = 0; i < decoded.timestamps.size(); ++i)
            EXPECT_NEAR(decoded.timestamps[i], c.expectedTimes[i], 0.0011) << "frame " << i;
        const testsupport::ProbeResult probe = testsupport::probe(output);
        const testsupport::ProbedStream* video = probe.first(QStringLiteral("video"));
        ASSERT_TRUE(video);
        if (c.expectedRate > 0) {
            EXPECT_NEAR(video->averageFrameRate, c.expectedRate, 0.01);
        }
    }
}

// The pictures of a file's first video track in grey, decoded in order.
std::vector<std::vector<uint8_t>> greyPictures(const QString& path)
{
    using namespace platform::media;
    // Asks the reader for GRAY8 pictures, leaving the two size fields at 0. Only the first video
    // track is read.
    const auto asset = Asset::open(path);
    AssetReader reader(asset);
    auto output = AssetReaderTrackOutput::video(
        *asset->firstTrack(TrackKind::Video), VideoReadSettings { AV_PIX_FMT_GRAY8, 0, 0 });
    reader.addOutput(output);
    EXPECT_TRUE(reader.startReading());
    std::vector<std::vector<uint8_t>> pictures;
    while (std::optional<SampleBuffer> buffer = output->copyNextSampleBuffer()) {
        const AVFrame* frame = buffer->frame();
        // Sample buffers without a frame are skipped, so only decoded pictures are counted.
        if (!frame)
            continue;
        std::vector<uint8_t> pixels;
        // Copies width bytes from each row and skips the linesize padding, so pictures from
        // different files compare byte for byte whatever their stride.
        for (int y = 0; y < frame->height; ++y) {
            const uint8_t* row = frame->data[0] + y * frame->linesize[0];
            pixels.insert(pixels.end(), row, row + frame->width);
        }
        pictures.push_back(std::move(pixels));
    }
    return pictures;
}

// The source picture an output picture is closest to.
size_t closestPicture(
    const std::vector<uint8_t>& picture, const std::vector<std::vector<uint8_t>>& candidates)
{
    // Sums absolute pixel differences over the shorter of the two lengths. The strict comparison
    // keeps the earliest candidate on a tie, and an empty candidate list returns 0.
    size_t best = 0;
    double bestDifference = std::numeric_limits<double>::max();
    for (size_t i = 0; i < candidates.size(); ++i) {
        double difference = 0;
        for (size_t p = 0; p < picture.size() && p < candidates[i].size(); ++p)
            difference += std::abs(int(picture[p]) - int(candidates[i][p]));
        if (difference < bestDifference) {
            bestDifference = difference;
            best = i;
        }
    }
    return best;
}

TEST_F(VideoConverterTest, RepeatedAndDroppedFramesShowTheHeldPicture)
{
    // A pattern that slides every frame: each output frame shows the latest
    // source frame at or before its time, never a blend.
    VideoFixtureOptions options;
    options.width = 160;
    options.height = 90;
    options.durationSeconds = 0.2;
    const QString input = source(QStringLiteral("moving.mp4"), options);
    // A 0.2 s source gives five pictures, at 0, 0.04, 0.08, 0.12 and 0.16 s.
    const std::vector<std::vector<uint8_t>> in = greyPictures(input);
    ASSERT_EQ(in.size(), 5u);

    struct Case {
        const char* name;
        VideoFrameRate rate;
        std::vector<size_t> held; // source picture of each output picture
    };
    // At 50 fps the points are 0 and then 0.04 to 0.18, nine in all; for example, 0.06 holds
    // picture 1 and 0.10 holds picture 2. At 24 fps the points 0, 0.0417, 0.0833, 0.125 and 0.1667
    // hold pictures 0 to 4.
    const Case cases[] = {
        // 0, then 0.04 … 0.18 every 0.02 s.
        { "up50.mov", VideoFrameRate::fps50, { 0, 1, 1, 2, 2, 3, 3, 4, 4 } },
        // 0, 1/24 … 4/24: the frame at or before each point.
        { "down24.mov", VideoFrameRate::fps24, { 0, 1, 2, 3, 4 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString output = dir.file(QString::fromLatin1(c.name));
        // ProRes 422 is used so the pictures come back close to the source, which keeps the
        // nearest-picture match unambiguous.
        const std::exception_ptr failure = convert(input, output,
            videoSettings(VideoFormat::mov, VideoCodec::prores422, std::nullopt, c.rate));
        ASSERT_FALSE(failure) << describe(failure).toStdString();
        const std::vector<std::vector<uint8_t>> out = greyPictures(output);
        ASSERT_EQ(out.size(), c.held.size());
        for (size_t i = 0; i < out.size(); ++i)
            EXPECT_EQ(closestPicture(out[i], in), c.held[i]) << "output picture " << i;
    }
}

struct SoundCase {
    const char* name;
    int sampleRate;
    int channels;
    int expectedRate;
    int expectedChannels;
};

TEST_F(VideoConverterTest, SoundBecomesAacAtAKeptOrStandardRate)
{
    // The 44.1, 48 and 96 kHz rates are kept, 22.05 kHz is raised to 48 kHz, and eight channels
    // are reduced to six.
    const SoundCase cases[] = {
        { "mono44k", 44100, 1, 44100, 1 },
        { "stereo48k", 48000, 2, 48000, 2 },
        { "stereo96k", 96000, 2, 96000, 2 },
        { "stereo22k", 22050, 2, 48000, 2 },
        { "surround8", 48000, 8, 48000, 6 },
    };
    for (const SoundCase& c : cases) {
        SCOPED_TRACE(c.name);
        VideoFixtureOptions options;
        options.width = 160;
        options.height = 90;
        options.withAudio = true;
        options.audioSampleRate = c.sampleRate;
        options.audioChannels = c.channels;
        const QString input = source(QString::fromLatin1(c.name) + QStringLiteral(".mov"), options);
        const QString output = dir.file(QString::fromLatin1(c.name) + QStringLiteral("-out.mov"));
        const std::exception_ptr failure
            = convert(input, output, videoSettings(VideoFormat::mov, VideoCodec::h264));
        ASSERT_FALSE(failure) << describe(failure).toStdString();

        const testsupport::ProbeResult probe = testsupport::probe(output);
        const testsupport::ProbedStream* audio = probe.first(QStringLiteral("audio"));
        ASSERT_TRUE(audio);
        EXPECT_EQ(audio->codecName, QStringLiteral("aac"));
        EXPECT_EQ(audio->sampleRate, c.expectedRate);
        EXPECT_EQ(audio->channels, c.expectedChannels);
        // The audio length must stay within 0.05 s of the 0.4 s of video.
        EXPECT_NEAR(audio->duration, 0.4, 0.05);
        const testsupport::DecodedAudio sound = testsupport::decodeAudio(output);
        ASSERT_TRUE(sound.ok()) << sound.error.toStdString();
        // Only the first channel's level is checked, as proof that the source tone survived
        // encoding.
        EXPECT_GT(sound.rms(0), 0.1) << "the tone came through";
        // Adding sound must not change the ten video frames.
        EXPECT_EQ(testsupport::decodeVideo(output).frameCount(), 10u);
    }
}

TEST_F(VideoConverterTest, SoundAndPicturesStayTogetherWhenTheRateChanges)
{
    // The source lasts 0.6 s, so the 60 fps grid gives the first frame at 0 plus points from 0.04
    // to 0.59 s: 1 + 34 = 35 frames.
    VideoFixtureOptions options;
    options.width = 160;
    options.height = 90;
    options.withAudio = true;
    options.durationSeconds = 0.6;
    const QString input = source(QStringLiteral("av.mp4"), options);
    const QString output = dir.file(QStringLiteral("av60.mp4"));
    const std::exception_ptr failure = convert(input, output,
        videoSettings(VideoFormat::mp4, VideoCodec::hevc, std::nullopt, VideoFrameRate::fps60));
    ASSERT_FALSE(failure) << describe(failure).toStdString();

    const testsupport::ProbeResult probe = testsupport::probe(output);
    ASSERT_TRUE(probe.first(QStringLiteral("audio")));
    ASSERT_TRUE(probe.first(QStringLiteral("video")));
    // The audio is not stretched by the rate change, so its length must stay near the source's 0.6
    // s.
    EXPECT_NEAR(probe.first(QStringLiteral("audio"))->duration, 0.6, 0.05);
    const testsupport::DecodedVideo decoded = testsupport::decodeVideo(output);
    ASSERT_FALSE(decoded.timestamps.empty());
    EXPECT_NEAR(decoded.timestamps.front(), 0.0, 1e-6);
    // The 60 fps grid starts at the second frame (0.04 s) and ends before 0.6 s.
    EXPECT_NEAR(decoded.timestamps.back(), 0.04 + 33.0 / 60, 0.002);
    EXPECT_EQ(decoded.frameCount(), 35u);
    EXPECT_NEAR(probe.duration, 0.6, 0.05);
}

} // namespace
