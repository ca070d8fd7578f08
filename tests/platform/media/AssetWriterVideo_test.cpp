/*
 * Tests that write video, alone or beside AAC sound, through AssetWriter and then read the files
 * back with the probe and decode helpers to check codec, tag, pixel format, size, timing,
 * rotation, colour tags and bit rate. Each test follows the same call order: create, addInput,
 * startWriting, startSession, append per picture, then finishWriting. Most tests also call
 * markAsFinished before finishWriting. A case table drives one parameterised suite over containers
 * and codecs. The other tests each check one behaviour: dropped or shifted times, format
 * conversion, NTSC time scales, and rate control.
 */
#include "platform/media/AssetWriter.h"
#include "platform/media/AudioEncoderInput.h"
#include "platform/media/VideoEncoderInput.h"

#include "WriterTestMedia.h"
#include "support/MediaProbe.h"
#include "support/TempDir.h"

#include <QFile>

#include <gtest/gtest.h>

#include <cmath>

using namespace platform::media;
using namespace writertest;

namespace
{

// Both sides are even, so the 4:2:0 chroma planes are exactly half size (80 by 48).
constexpr int kWidth = 160;
constexpr int kHeight = 96;

// Builds output settings at the test size. H.264 and HEVC are steered by a 1 Mbit/s average bit
// rate, and every other codec by a quality value instead.
VideoOutputSettings video(VideoCodec codec, MediaTime frameDuration = MediaTime(1, 24))
{
    VideoOutputSettings settings;
    settings.codec = codec;
    settings.width = kWidth;
    settings.height = kHeight;
    settings.frameDuration = frameDuration;
    if (codec == VideoCodec::h264 || codec == VideoCodec::hevc)
        settings.averageBitRate = 1'000'000;
    else
        settings.quality = 0.54901958f;
    return settings;
}

// Writes `count` pictures of the moving pattern, one per frame duration from
// `start`, the session starting at `start`.
std::unique_ptr<AssetWriter> writePattern(const QString& path, AssetFileType type,
    const VideoOutputSettings& settings, int count, MediaTime start = MediaTime::zero(),
    AVPixelFormat sourceFormat = AV_PIX_FMT_NONE)
{
    // The writer is returned even when a step fails, so callers check status() and print
    // describe() instead of stopping inside the helper.
    auto writer = AssetWriter::create(path, type);
    VideoEncoderInput* input = writer->addInput(settings);
    if (!writer->startWriting())
        return writer;
    writer->startSession(start);
    // With no source format given, pictures are made in the input's own pixel format so no
    // conversion is involved.
    const AVPixelFormat format
        = sourceFormat == AV_PIX_FMT_NONE ? input->pixelFormat() : sourceFormat;
    for (int i = 0; i < count; ++i) {
        const FramePtr picture = testPattern(kWidth, kHeight, format, i);
        // Times step by whole frame durations: 24 pictures at 1/24 from zero run from 0 to 23/24,
        // one second in all.
        const MediaTime time = start + settings.frameDuration * i;
        EXPECT_TRUE(input->isReadyForMoreMediaData());
        if (!input->append(videoBuffer(picture, time, settings.frameDuration)))
            return writer;
    }
    input->markAsFinished();
    writer->finishWriting();
    return writer;
}

// Gives an empty string when the writer holds no error, so a failure message then adds nothing.
std::string describe(const AssetWriter& writer)
{
    return writer.error() ? writer.error()->description.toStdString() : std::string();
}

// One container and codec pairing with the values the probe and decoder are expected to report for
// it.
struct VideoCase {
    const char* name;
    AssetFileType type;
    const char* extension;
    VideoCodec codec;
    const char* codecName;
    const char* tag;
    const char* pixelFormat; // as FFmpeg's decoder reports it
    const char* profile;
};

// Lets googletest print a case by its name instead of dumping the struct's bytes.
void PrintTo(const VideoCase& c, std::ostream* out)
{
    *out << c.name;
}

const VideoCase kVideoCases[] = {
    { "Mp4H264", AssetFileType::mpeg4, "mp4", VideoCodec::h264, "h264", "avc1", "yuv420p", "High" },
    { "MovH264", AssetFileType::quickTimeMovie, "mov", VideoCodec::h264, "h264", "avc1", "yuv420p",
        "High" },
    { "Mp4Hevc", AssetFileType::mpeg4, "mp4", VideoCodec::hevc, "hevc", "hvc1", "yuv420p", "Main" },
    { "MovHevc", AssetFileType::quickTimeMovie, "mov", VideoCodec::hevc, "hevc", "hvc1", "yuv420p",
        "Main" },
    { "MovProRes422", AssetFileType::quickTimeMovie, "mov", VideoCodec::proRes422, "prores", "apcn",
        "yuv422p10le", "Standard" },
    // FFmpeg decodes ProRes 4444 at 12 bits; the encoder was fed 10-bit 4:4:4 with alpha.
    { "MovProRes4444", AssetFileType::quickTimeMovie, "mov", VideoCodec::proRes4444, "prores",
        "ap4h", "yuva444p12le", "4444" },
};

class VideoPairs : public ::testing::TestWithParam<VideoCase>
{
protected:
    static void SetUpTestSuite() { quietFFmpeg(); }
    testsupport::TempDir dir;
};

// 24 pictures at 1/24 s make one second, so each decoded timestamp must equal i/24 and the file
// must last 1.0 s.
TEST_P(VideoPairs, WritesEveryFrameAtItsTimeInTheCodecsFormat)
{
    const VideoCase& c = GetParam();
    const QString path = dir.file(QStringLiteral("out.") + QLatin1String(c.extension));
    const auto writer = writePattern(path, c.type, video(c.codec), 24);
    ASSERT_EQ(writer->status(), AssetWriter::Status::completed) << describe(*writer);

    const testsupport::ProbeResult probed = testsupport::probe(path);
    ASSERT_TRUE(probed.ok()) << probed.error.toStdString();
    ASSERT_EQ(probed.streams.size(), 1u);
    const testsupport::ProbedStream& stream = probed.streams[0];
    EXPECT_EQ(stream.codecName, QLatin1String(c.codecName));
    EXPECT_EQ(stream.codecTag, QLatin1String(c.tag));
    EXPECT_EQ(stream.pixelFormat, QLatin1String(c.pixelFormat));
    EXPECT_EQ(stream.width, kWidth);
    EXPECT_EQ(stream.height, kHeight);
    EXPECT_NEAR(stream.averageFrameRate, 24.0, 1e-6);
    EXPECT_FALSE(stream.rotation);
    EXPECT_EQ(stream.profileName, QLatin1String(c.profile));
    EXPECT_NEAR(probed.duration, 1.0, 1e-3);

    const testsupport::DecodedVideo decoded = testsupport::decodeVideo(path);
    ASSERT_TRUE(decoded.ok()) << decoded.error.toStdString();
    ASSERT_EQ(decoded.frameCount(), 24u);
    for (size_t i = 0; i < decoded.frameCount(); ++i)
        EXPECT_NEAR(decoded.timestamps[i], static_cast<double>(i) / 24.0, 1e-6) << i;
    // The pattern darkens from picture to picture: the frames are distinct
    // and in their order.
    EXPECT_GT(decoded.meanLuma.front(), decoded.meanLuma.back() + 20);
    // Comparing two neighbours in the middle checks the order there too, not only that the ends
    // differ.
    EXPECT_GT(decoded.meanLuma[10], decoded.meanLuma[11]);
}

// The case name becomes the test name suffix, e.g.
// AssetWriter/VideoPairs.WritesEveryFrameAtItsTimeInTheCodecsFormat/MovHevc.
INSTANTIATE_TEST_SUITE_P(AssetWriter, VideoPairs, ::testing::ValuesIn(kVideoCases),
    [](const auto& info) { return std::string(info.param.name); });

class AssetWriterVideo : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { quietFFmpeg(); }
    testsupport::TempDir dir;
};

// 50 pictures at 1/25 s last 2 s. Each loop also appends 1920 stereo frames, which is 48000/25, so
// sound keeps pace with pictures and totals 96000 frames.
TEST_F(AssetWriterVideo, InterleavesPicturesAndAacSoundInOneFile)
{
    const QString path = dir.file(QStringLiteral("av.mp4"));
    auto writer = AssetWriter::create(path, AssetFileType::mpeg4);
    VideoEncoderInput* pictures = writer->addInput(video(VideoCodec::h264, MediaTime(1, 25)));
    AudioOutputSettings sound;
    sound.codec = AudioCodec::aac;
    sound.sampleRate = 48000;
    sound.channels = 2;
    sound.bitRate = 256000;
    AudioEncoderInput* audio = writer->addInput(sound);
    ASSERT_TRUE(writer->startWriting()) << describe(*writer);
    writer->startSession(MediaTime::zero());
    for (int i = 0; i < 50; ++i) {
        const FramePtr picture = testPattern(kWidth, kHeight, AV_PIX_FMT_YUV420P, i);
        ASSERT_TRUE(pictures->append(videoBuffer(picture, MediaTime(i, 25), MediaTime(1, 25))));
        ASSERT_TRUE(audio->append(sine(SampleFormat::Int16, 48000, 2, i * 1920, 1920)));
    }
    pictures->markAsFinished();
    audio->markAsFinished();
    ASSERT_TRUE(writer->finishWriting()) << describe(*writer);

    const testsupport::ProbeResult probed = testsupport::probe(path);
    ASSERT_TRUE(probed.ok());
    ASSERT_NE(probed.first(QStringLiteral("video")), nullptr);
    ASSERT_NE(probed.first(QStringLiteral("audio")), nullptr);
    EXPECT_EQ(probed.first(QStringLiteral("audio"))->codecName, QStringLiteral("aac"));
    EXPECT_NEAR(probed.first(QStringLiteral("video"))->duration, 2.0, 1e-3);
    EXPECT_NEAR(probed.first(QStringLiteral("audio"))->duration, 2.0, 0.05);
    EXPECT_EQ(testsupport::decodeVideo(path).frameCount(), 50u);
    // The tolerance of 1024 frames allows one AAC frame of difference between appended and decoded
    // sound.
    EXPECT_NEAR(double(testsupport::decodeAudio(path).frames()), 96000.0, 1024.0);
}

TEST_F(AssetWriterVideo, CarriesTheDisplayRotation)
{
    // Each container is tried with a quarter turn either way and a half turn, and each pairing
    // gets its own file name.
    for (const auto type : { AssetFileType::mpeg4, AssetFileType::quickTimeMovie }) {
        for (const double degrees : { -90.0, 90.0, 180.0 }) {
            const QString path = dir.file(
                QStringLiteral("rotated%1.%2").arg(degrees).arg(QLatin1String(muxerName(type))));
            VideoOutputSettings settings = video(VideoCodec::h264);
            settings.displayMatrix = displayMatrixForRotation(degrees);
            const auto writer = writePattern(path, type, settings, 3);
            ASSERT_EQ(writer->status(), AssetWriter::Status::completed) << describe(*writer);
            const testsupport::ProbeResult probed = testsupport::probe(path);
            ASSERT_TRUE(probed.ok());
            const std::optional<double> rotation = probed.streams.at(0).rotation;
            ASSERT_TRUE(rotation) << path.toStdString();
            // Compared modulo a full turn: 180° may read back as -180°.
            EXPECT_NEAR(std::remainder(*rotation - degrees, 360.0), 0.0, 1e-6) << degrees;
        }
    }
}

// The same BT.709 description is given to three codecs in a QuickTime file. The codec's number
// keeps the paths apart, and only primaries, transfer and matrix are checked.
TEST_F(AssetWriterVideo, TagsTheColourDescriptionItIsGiven)
{
    for (const VideoCodec codec : { VideoCodec::h264, VideoCodec::hevc, VideoCodec::proRes422 }) {
        const QString path = dir.file(QStringLiteral("colour%1.mov").arg(int(codec)));
        VideoOutputSettings settings = video(codec);
        settings.color = { AVCOL_PRI_BT709, AVCOL_TRC_BT709, AVCOL_SPC_BT709, AVCOL_RANGE_MPEG };
        const auto writer = writePattern(path, AssetFileType::quickTimeMovie, settings, 2);
        ASSERT_EQ(writer->status(), AssetWriter::Status::completed) << describe(*writer);
        const testsupport::ProbeResult probed = testsupport::probe(path);
        ASSERT_TRUE(probed.ok());
        const testsupport::ProbedStream& stream = probed.streams.at(0);
        EXPECT_EQ(stream.colorPrimaries, QStringLiteral("bt709"))
            << displayName(codec).toStdString();
        EXPECT_EQ(stream.colorTransfer, QStringLiteral("bt709"))
            << displayName(codec).toStdString();
        EXPECT_EQ(stream.colorMatrix, QStringLiteral("bt709")) << displayName(codec).toStdString();
    }
}

TEST_F(AssetWriterVideo, KeepsNtscTimesOfRepeatedPicturesExactly)
{
    // Frame repetition (a higher output rate) appends one picture several
    // times; NTSC times need their own time scale to stay exact.
    const QString path = dir.file(QStringLiteral("ntsc.mov"));
    // 1001/30000 s per frame, about 29.97 fps.
    const MediaTime frame(1001, 30000);
    auto writer = AssetWriter::create(path, AssetFileType::quickTimeMovie);
    VideoEncoderInput* input = writer->addInput(video(VideoCodec::h264, frame));
    ASSERT_TRUE(writer->startWriting());
    writer->startSession(MediaTime::zero());
    // Picture p, repeat r is timed at frame*(3p+r), so the 30 appends take indices 0..29. For
    // example, p=2, r=1 gives 7*1001/30000 s, about 0.23357 s.
    for (int picture = 0; picture < 10; ++picture) {
        const FramePtr image = testPattern(kWidth, kHeight, AV_PIX_FMT_YUV420P, picture);
        for (int repeat = 0; repeat < 3; ++repeat)
            ASSERT_TRUE(input->append(videoBuffer(image, frame * (picture * 3 + repeat), frame)));
    }
    ASSERT_TRUE(writer->finishWriting());

    const testsupport::ProbeResult probed = testsupport::probe(path);
    EXPECT_NEAR(probed.streams.at(0).averageFrameRate, 30000.0 / 1001.0, 1e-6);
    const testsupport::DecodedVideo decoded = testsupport::decodeVideo(path);
    ASSERT_EQ(decoded.frameCount(), 30u);
    // The 1e-9 tolerance fails any time that was rounded to a coarser time scale.
    for (size_t i = 0; i < decoded.frameCount(); ++i)
        EXPECT_NEAR(decoded.timestamps[i], static_cast<double>(i) * 1001.0 / 30000.0, 1e-9) << i;
}

// The session starts at 10 s, so output times count from there and a picture before it is not
// written.
TEST_F(AssetWriterVideo, TimesCountFromTheSessionStartAndEarlierPicturesAreDropped)
{
    const QString path = dir.file(QStringLiteral("late.mp4"));
    auto writer = AssetWriter::create(path, AssetFileType::mpeg4);
    VideoEncoderInput* input = writer->addInput(video(VideoCodec::h264, MediaTime(1, 25)));
    ASSERT_TRUE(writer->startWriting());
    writer->startSession(MediaTime(10, 1));
    const FramePtr image = testPattern(kWidth, kHeight, AV_PIX_FMT_YUV420P, 0);
    // Appending the 9 s picture still reports success, yet it is absent from the file.
    EXPECT_TRUE(input->append(videoBuffer(image, MediaTime(9, 1), MediaTime(1, 25))));
    // Five pictures at 10 + i/25 s decode at 0, 0.04, and so on up to 0.16 s.
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(input->append(
            videoBuffer(image, MediaTime(10, 1) + MediaTime(i, 25), MediaTime(1, 25))));
    ASSERT_TRUE(writer->finishWriting());

    const testsupport::DecodedVideo decoded = testsupport::decodeVideo(path);
    ASSERT_EQ(decoded.frameCount(), 5u);
    EXPECT_NEAR(decoded.timestamps.front(), 0.0, 1e-9);
    EXPECT_NEAR(decoded.timestamps.back(), 0.16, 1e-9);
}

// RGB pictures at twice the output size must come out scaled to 160 by 96 in ProRes 4444's decoded
// format.
TEST_F(AssetWriterVideo, ConvertsPicturesOfAnotherFormatAndSize)
{
    const QString path = dir.file(QStringLiteral("converted.mov"));
    auto writer = AssetWriter::create(path, AssetFileType::quickTimeMovie);
    VideoEncoderInput* input = writer->addInput(video(VideoCodec::proRes4444));
    ASSERT_TRUE(writer->startWriting());
    writer->startSession(MediaTime::zero());
    for (int i = 0; i < 4; ++i) {
        const FramePtr rgb = testPattern(2 * kWidth, 2 * kHeight, AV_PIX_FMT_RGB24, i);
        ASSERT_TRUE(input->append(videoBuffer(rgb, MediaTime(i, 24), MediaTime(1, 24))));
    }
    ASSERT_TRUE(writer->finishWriting()) << describe(*writer);

    const testsupport::DecodedVideo decoded = testsupport::decodeVideo(path);
    ASSERT_TRUE(decoded.ok());
    EXPECT_EQ(decoded.frameCount(), 4u);
    EXPECT_EQ(decoded.width, kWidth);
    EXPECT_EQ(decoded.height, kHeight);
    EXPECT_EQ(decoded.pixelFormat, QStringLiteral("yuva444p12le"));
}

// The third picture repeats the second's time of 1/25 s. The test asks only that decoded times
// rise strictly, not by how much the repeat is moved.
TEST_F(AssetWriterVideo, PicturesThatDoNotAdvanceInTimeAreMovedAfterThePreviousOne)
{
    const QString path = dir.file(QStringLiteral("stuck.mp4"));
    auto writer = AssetWriter::create(path, AssetFileType::mpeg4);
    VideoEncoderInput* input = writer->addInput(video(VideoCodec::h264, MediaTime(1, 25)));
    ASSERT_TRUE(writer->startWriting());
    writer->startSession(MediaTime::zero());
    const FramePtr image = testPattern(kWidth, kHeight, AV_PIX_FMT_YUV420P, 0);
    for (const MediaTime time :
        { MediaTime(0, 25), MediaTime(1, 25), MediaTime(1, 25), MediaTime(2, 25) })
        ASSERT_TRUE(input->append(videoBuffer(image, time, MediaTime(1, 25))));
    ASSERT_TRUE(writer->finishWriting()) << describe(*writer);

    const testsupport::DecodedVideo decoded = testsupport::decodeVideo(path);
    ASSERT_EQ(decoded.frameCount(), 4u);
    for (size_t i = 1; i < decoded.frameCount(); ++i)
        EXPECT_GT(decoded.timestamps[i], decoded.timestamps[i - 1]);
}

} // namespace

namespace
{

// Pictures of random noise: content no encoder can squeeze, so the bit rate
// alone decides the size.
FramePtr noise(int width, int height, uint32_t seed)
{
    // Fills a 4:2:0 frame with bytes from a 32-bit linear congruential generator. Unsigned
    // overflow gives the modulus 2^32, and each byte is the top byte of the state.
    FramePtr frame(av_frame_alloc());
    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = width;
    frame->height = height;
    // Alignment 0 lets FFmpeg choose it, so rows can be longer than the width. Each row is
    // therefore addressed through linesize and only the visible columns are filled.
    EXPECT_EQ(av_frame_get_buffer(frame.get(), 0), 0);
    for (int plane = 0; plane < 3; ++plane) {
        // Chroma planes are half size in both directions, 80 by 48 here.
        const int rows = plane == 0 ? height : height / 2;
        const int columns = plane == 0 ? width : width / 2;
        for (int y = 0; y < rows; ++y) {
            for (int x = 0; x < columns; ++x) {
                seed = seed * 1664525u + 1013904223u;
                frame->data[plane][y * frame->linesize[plane] + x]
                    = static_cast<uint8_t>(seed >> 24);
            }
        }
    }
    return frame;
}

// Writes noise pictures to an MP4 at the given average bit rate and returns the file's bytes. The
// bytes hold the encoder's settings text and also give the size. Seeds start at 1 so each picture
// differs.
QByteArray writeNoise(const QString& path, VideoCodec codec, int64_t bitRate, int frames)
{
    VideoOutputSettings settings = video(codec);
    settings.averageBitRate = bitRate;
    auto writer = AssetWriter::create(path, AssetFileType::mpeg4);
    VideoEncoderInput* input = writer->addInput(settings);
    // EXPECT is used rather than ASSERT because googletest's ASSERT macros only work in functions
    // returning void.
    EXPECT_TRUE(writer->startWriting());
    writer->startSession(MediaTime::zero());
    for (int frame = 0; frame < frames; ++frame) {
        EXPECT_TRUE(input->append(videoBuffer(
            noise(kWidth, kHeight, frame + 1), MediaTime(frame, 24), MediaTime(1, 24))));
    }
    EXPECT_TRUE(writer->finishWriting()) << describe(*writer);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

// A target of 100'000 bit/s must show up as "bitrate=100 " in kbit/s. The trailing space keeps a
// longer number from matching.
TEST_F(AssetWriterVideo, TheAverageBitRateSteersTheEncoder)
{
    // Both encoders write their settings into the stream: the target rate
    // reaches them as an average bit rate (in kbit/s).
    const QByteArray h264
        = writeNoise(dir.file(QStringLiteral("low.mp4")), VideoCodec::h264, 100'000, 24);
    EXPECT_TRUE(h264.contains("rc=abr")) << "x264 not in average bit rate mode";
    EXPECT_TRUE(h264.contains("bitrate=100 ")) << "x264 without the target rate";
    const QByteArray hevc
        = writeNoise(dir.file(QStringLiteral("low-hevc.mp4")), VideoCodec::hevc, 100'000, 2);
    EXPECT_TRUE(hevc.contains("bitrate=100 ")) << "x265 without the target rate";

    // x264 keeps to it (x265's threaded rate control is not repeatable
    // enough for a size check): one second of noise is near the rate's
    // worth of bytes, a second is too short for the rate control to settle.
    const QByteArray high
        = writeNoise(dir.file(QStringLiteral("high.mp4")), VideoCodec::h264, 1'000'000, 24);
    // 3*100'000/8 is 37'500 bytes, three seconds' worth of the low rate for one second of video.
    EXPECT_LT(h264.size(), 3 * 100'000 / 8);
    // One second at ten times the rate must be more than four times as large, which shows the rate
    // decides the size.
    EXPECT_GT(high.size(), 4 * h264.size());
}

} // namespace
