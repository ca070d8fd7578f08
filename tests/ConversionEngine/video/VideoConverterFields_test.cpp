// What a video output keeps of its source's picture structure: interlaced
// fields under "Keep Original", progressive pictures under "Make
// Progressive", and the bit depth and mastering display of HDR.

#include "VideoConverterTestSupport.h"
#include "platform/foundation/Console.h"
#include "support/RecordingFixtures.h"

#include <cmath>

namespace
{

using namespace videotest;
using platform::foundation::Console;
using testsupport::DecodedPicture;
using testsupport::RecordingOptions;

// How much each line differs from the next (the two fields of a frame).
double fieldDifference(const DecodedPicture& picture)
{
    // Sums absolute luma differences over line pairs (0,1), (2,3) and so on, in plane 0 only, so a
    // woven frame whose two fields differ scores high, and a progressive or deinterlaced one
    // scores low.
    double sum = 0;
    // Each pair is counted once, and with an odd height the last unpaired line is left out.
    for (int y = 0; y + 1 < picture.height; y += 2)
        for (int x = 0; x < picture.width; ++x)
            sum += std::abs(picture.at(0, x, y) - picture.at(0, x, y + 1));
    // Divides by the number of pixel pairs, width × height / 2, to give a mean per pair; 720×576
    // gives 207 360 pairs.
    return sum / (double(picture.width) * picture.height / 2);
}

// Both TB and TT count as top first, so one check covers every output codec; any other order,
// including AV_FIELD_UNKNOWN, counts as not top first.
bool isTopFieldFirst(AVFieldOrder order)
{
    // TB: woven frames, top field first. FFmpeg's H.264 parser reports any
    // top-first interlaced stream as TT.
    return order == AV_FIELD_TB || order == AV_FIELD_TT;
}

// Adds to VideoConverterTest a top-first interlaced source and a conversion helper that also takes
// deinterlacing settings; dir, converter and clock come from the base fixture.
class VideoFieldsTest : public VideoConverterTest
{
protected:
    // Always writes interlaced.mp4 in the test directory; the tests assert that its combing
    // exceeds 1.0 before they compare outputs with it.
    QString interlacedSource()
    {
        RecordingOptions options;
        options.width = 720; // 576i: the same path as 1080i at a fraction of the work
        options.height = 576;
        options.durationSeconds = 0.16;
        options.interlacedTopFirst = true;
        options.draw = drawMovingEdge;
        return testsupport::makeRecording(dir.file(QStringLiteral("interlaced.mp4")), options);
    }

    // Starts the conversion, lets its start pass on the fixture's clock, waits for it and returns
    // its failure, which is nullptr on success, as the ASSERT_EQ calls expect; the Keep Original
    // tests pass std::nullopt for deinterlacing.
    std::exception_ptr convertWith(const QString& input, const QString& output,
        const VideoConversionSettings& settings, std::optional<DeinterlacingSettings> deinterlacing)
    {
        QFuture<void> future = converter->convertVideo(input, output, settings, deinterlacing);
        letTheStartPass(*converter, clock, future);
        waitFor(future);
        return failureOf(future);
    }
};

TEST_F(VideoFieldsTest, KeepOriginalKeepsInterlacedFramesFlaggedAndTheirFieldsApart)
{
    const QString input = interlacedSource();
    // Picture 2 of the source gives the baseline combing; the outputs are measured at the same
    // picture index.
    const double sourceCombing = fieldDifference(testsupport::decodePicture(input, 2));
    ASSERT_GT(sourceCombing, 1.0);

    struct Case {
        const char* name;
        VideoFormat container;
        VideoCodec codec;
        std::optional<VideoResolution> resolution;
        bool framesFlagged; // HEVC flags only the track
        int height;
    };
    // The 720-line cases scale the 576-line source, so the fields must survive a size change as
    // well as a re-encode.
    const Case cases[] = {
        { "H.264", VideoFormat::mp4, VideoCodec::h264, std::nullopt, true, 576 },
        { "ProRes 422 (4:2:0 to 4:2:2)", VideoFormat::mov, VideoCodec::prores422, std::nullopt,
            true, 576 },
        { "HEVC", VideoFormat::mp4, VideoCodec::hevc, std::nullopt, false, 576 },
        { "H.264 at 720 lines", VideoFormat::mp4, VideoCodec::h264, VideoResolution::hd720, true,
            720 },
        { "ProRes 422 at 720 lines", VideoFormat::mov, VideoCodec::prores422,
            VideoResolution::hd720, true, 720 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Console::Capture console;
        // Cases with the same container reuse one output name.
        const QString output = dir.file(QStringLiteral("kept.")
            + (c.container == VideoFormat::mov ? QStringLiteral("mov") : QStringLiteral("mp4")));
        // The rate stays at the source's, so there is no frame rate change; the next test shows
        // that such a change leads to deinterlacing.
        ASSERT_EQ(convertWith(input, output,
                      videoSettings(c.container, c.codec, c.resolution, VideoFrameRate::source,
                          QualityMode::constant(10)),
                      std::nullopt),
            nullptr);

        const DecodedPicture picture = testsupport::decodePicture(output, 2);
        ASSERT_TRUE(picture.ok());
        EXPECT_EQ(picture.height, c.height);
        // For H.264, TB or TT is accepted here; the other codecs must report exactly TB below.
        EXPECT_TRUE(isTopFieldFirst(picture.fieldOrder)) << int(picture.fieldOrder);
        if (c.codec != VideoCodec::h264) {
            EXPECT_EQ(picture.fieldOrder, AV_FIELD_TB);
        }
        // Per-frame flags are checked only for codecs that set them; for HEVC, the console warning
        // below is expected instead.
        if (c.framesFlagged) {
            EXPECT_TRUE(picture.interlacedFrame);
            EXPECT_TRUE(picture.topFieldFirst);
        }
        // The warning is expected for HEVC and for no other codec.
        EXPECT_EQ(console.contains(QStringLiteral(
                      "⚠️ HEVC cannot code interlaced fields here: the interlaced frames are "
                      "written as they are and the track is flagged top field first")),
            c.codec == VideoCodec::hevc);
        // Each field scaled on its own keeps its own moment: the frame stays
        // combed as the source was. Scaling the woven frame would blend them.
        EXPECT_GT(fieldDifference(picture), sourceCombing * 0.8);
    }
}

TEST_F(VideoFieldsTest, KeepOriginalDeinterlacesBeforeAFrameRateChange)
{
    const QString input = interlacedSource();
    const double sourceCombing = fieldDifference(testsupport::decodePicture(input, 2));
    Console::Capture console;
    const QString output = dir.file(QStringLiteral("fifty.mp4"));
    ASSERT_EQ(convertWith(input, output,
                  videoSettings(VideoFormat::mp4, VideoCodec::h264, std::nullopt,
                      VideoFrameRate::fps50, QualityMode::constant(10)),
                  std::nullopt),
        nullptr);
    // Codec and size alone keep these fields in the first test, so this message can only come from
    // the change to 50 fps.
    EXPECT_TRUE(console.contains(QStringLiteral(
        "🎞️ Deinterlacing with YADIF before the frame rate change: repeated or dropped "
        "interlaced frames would break the field order")));
    const DecodedPicture picture = testsupport::decodePicture(output, 4);
    ASSERT_TRUE(picture.ok());
    // Once deinterlaced, the frame is neither flagged interlaced nor top first, and its combing
    // must fall below 30% of the source's, far under the 80% a kept frame has to stay above.
    EXPECT_FALSE(picture.interlacedFrame);
    EXPECT_FALSE(isTopFieldFirst(picture.fieldOrder));
    EXPECT_LT(fieldDifference(picture), sourceCombing * 0.3);
}

// DV keeps its field order in its pictures alone: in .dv, .avi and .mov the
// container declares none, yet every frame is interlaced, bottom field first.
// Kept, the output is interlaced and says so, as for a declared source.
TEST_F(VideoFieldsTest, KeepOriginalKeepsTheFieldsThatOnlyTheDecodedPicturesDeclare)
{
    // Width and height are left unset, and the outputs are expected at 576 lines.
    RecordingOptions options;
    options.durationSeconds = 0.2;
    options.draw = drawMovingEdge;
    struct Source {
        const char* muxer;
        const char* extension;
    };
    // Each muxer wraps a DV recording, and each recording is converted to all three outputs below,
    // for nine conversions in all.
    const Source sources[] = { { "dv", "dv" }, { "avi", "avi" }, { "mov", "mov" } };
    struct Output {
        const char* name;
        VideoFormat container;
        VideoCodec codec;
        bool framesFlagged; // HEVC flags only the track
    };
    const Output outputs[] = {
        { "H.264", VideoFormat::mp4, VideoCodec::h264, true },
        { "ProRes 422", VideoFormat::mov, VideoCodec::prores422, true },
        { "HEVC", VideoFormat::mov, VideoCodec::hevc, false },
    };
    for (const Source& source : sources) {
        const QString input = testsupport::makeDvRecording(
            dir.file(QStringLiteral("pal.") + QLatin1String(source.extension)), source.muxer,
            options);
        // These preconditions fail the test outright if a muxer ever declares the order; the test
        // would otherwise check the declared path instead.
        const DecodedPicture original = testsupport::decodePicture(input, 2);
        ASSERT_TRUE(original.ok()) << source.muxer;
        ASSERT_EQ(original.fieldOrder, AV_FIELD_UNKNOWN) << source.muxer;
        ASSERT_TRUE(original.interlacedFrame);
        ASSERT_FALSE(original.topFieldFirst);
        const double sourceCombing = fieldDifference(original);
        ASSERT_GT(sourceCombing, 1.0);

        for (const Output& c : outputs) {
            SCOPED_TRACE(std::string(source.muxer) + " to " + c.name);
            Console::Capture console;
            const QString output = dir.file(QStringLiteral("kept.")
                + (c.container == VideoFormat::mov ? QStringLiteral("mov")
                                                   : QStringLiteral("mp4")));
            ASSERT_EQ(convertWith(input, output,
                          videoSettings(c.container, c.codec, std::nullopt, VideoFrameRate::source,
                              QualityMode::constant(10)),
                          std::nullopt),
                nullptr);
            // Every source and output pair must log that the order was taken from the decoded
            // pictures.
            EXPECT_TRUE(console.contains(
                QStringLiteral("🔍 The container does not declare the field order; the decoded "
                               "pictures are interlaced, bottom field first")));

            const DecodedPicture picture = testsupport::decodePicture(output, 2);
            ASSERT_TRUE(picture.ok());
            EXPECT_EQ(picture.height, 576);
            // FFmpeg's H.264 parser reports bottom-first field coding as BB.
            EXPECT_TRUE(picture.fieldOrder == AV_FIELD_BT || picture.fieldOrder == AV_FIELD_BB)
                << int(picture.fieldOrder);
            // Where frames are flagged, they must say bottom first.
            if (c.framesFlagged) {
                EXPECT_TRUE(picture.interlacedFrame);
                EXPECT_FALSE(picture.topFieldFirst);
            }
            // Kept fields stay combed, at more than 80% of the source's combing.
            EXPECT_GT(fieldDifference(picture), sourceCombing * 0.8);
        }
    }
}

// Lines one pixel high, alternating black and white: detail a deinterlacer
// takes for combing and greys out.
void drawLines(AVFrame* frame, int)
{
    // Luma rows alternate: even rows get 16 and odd rows get 235.
    for (int y = 0; y < frame->height; ++y)
        std::memset(
            frame->data[0] + y * frame->linesize[0], y % 2 ? 235 : 16, size_t(frame->width));
    // Both chroma planes get 128 at half width and half height, a 4:2:0 layout.
    for (int plane = 1; plane <= 2; ++plane)
        for (int y = 0; y < frame->height / 2; ++y)
            std::memset(
                frame->data[plane] + y * frame->linesize[plane], 128, size_t(frame->width / 2));
}

// Compares plane 0 over a's width and height and turns the mean squared error into decibels
// against a peak of 255: an MSE of 6.5 gives 10·log10(65025/6.5) ≈ 40 dB. Identical pictures have
// zero error and return 99 instead of infinity.
double lumaPsnr(const DecodedPicture& a, const DecodedPicture& b)
{
    double sum = 0;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) {
            const double d = a.at(0, x, y) - b.at(0, x, y);
            sum += d * d;
        }
    const double mse = sum / (double(a.width) * a.height);
    return mse > 0 ? 10 * std::log10(255.0 * 255.0 / mse) : 99;
}

TEST_F(VideoFieldsTest, MakeProgressiveLeavesProgressivePicturesAsTheyAre)
{
    RecordingOptions options;
    options.width = 320;
    options.height = 240;
    options.durationSeconds = 0.16;
    // The alternating lines are detail that a deinterlacer run on this progressive file would grey
    // out.
    options.draw = drawLines;
    const QString input
        = testsupport::makeRecording(dir.file(QStringLiteral("lines.mp4")), options);
    const DecodedPicture source = testsupport::decodePicture(input, 2);
    ASSERT_TRUE(source.ok());

    // What the window attaches to every file under "Make Progressive".
    const DeinterlacingSettings window { true, DeinterlacingMethod::yadif, std::nullopt, true };
    const QString output = dir.file(QStringLiteral("lines-out.mp4"));
    ASSERT_EQ(convertWith(input, output,
                  videoSettings(VideoFormat::mp4, VideoCodec::h264, std::nullopt,
                      VideoFrameRate::source, QualityMode::constant(10)),
                  window),
        nullptr);
    const DecodedPicture picture = testsupport::decodePicture(output, 2);
    ASSERT_TRUE(picture.ok());
    // A PSNR above 30 dB shows the lines came through, so no deinterlacer acted on the picture.
    EXPECT_GT(lumaPsnr(source, picture), 30.0);
    // The same settings still make an interlaced source progressive.
    const QString interlaced = interlacedSource();
    const double sourceCombing = fieldDifference(testsupport::decodePicture(interlaced, 2));
    // This reuses the output path of the progressive run.
    ASSERT_EQ(convertWith(interlaced, output,
                  videoSettings(VideoFormat::mp4, VideoCodec::h264, std::nullopt,
                      VideoFrameRate::source, QualityMode::constant(10)),
                  window),
        nullptr);
    // The same window settings cut the combing of the interlaced source below 30% of what it was.
    EXPECT_LT(fieldDifference(testsupport::decodePicture(output, 2)), sourceCombing * 0.3);
}

// Under "Make Progressive" a progressive file passes untouched: the console
// announces the deinterlacing only for files that have fields, declared by
// the container or only by the decoded pictures.
TEST_F(VideoFieldsTest, MakeProgressiveAnnouncesTheDeinterlacingOnlyForInterlacedFiles)
{
    // No draw function is set, so the fixture's default picture is used.
    RecordingOptions progressive;
    progressive.width = 320;
    progressive.height = 240;
    progressive.durationSeconds = 0.16;
    RecordingOptions dv;
    dv.durationSeconds = 0.16;
    dv.draw = drawMovingEdge;
    struct Case {
        const char* name;
        QString input;
        bool announced;
    };
    // The line is expected both for declared fields and for fields found only in DV pictures.
    const Case cases[] = {
        { "progressive", testsupport::makeRecording(dir.file(QStringLiteral("p.mp4")), progressive),
            false },
        { "declared interlaced", interlacedSource(), true },
        { "DV, fields only in the pictures",
            testsupport::makeDvRecording(dir.file(QStringLiteral("pal.dv")), "dv", dv), true },
    };
    const DeinterlacingSettings window { true, DeinterlacingMethod::yadif, std::nullopt, true };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Console::Capture console;
        // Cases share one output path.
        ASSERT_EQ(convertWith(c.input, dir.file(QStringLiteral("out.mp4")),
                      videoSettings(VideoFormat::mp4, VideoCodec::h264, std::nullopt,
                          VideoFrameRate::source, QualityMode::constant(23)),
                      window),
            nullptr);
        // The line must appear exactly for the interlaced inputs.
        EXPECT_EQ(
            console.contains(QStringLiteral("🎞️ Deinterlacing with YADIF before scaling")),
            c.announced);
    }
}

TEST_F(VideoFieldsTest, HdrToHevcIsMainTenWithItsMasteringDisplay)
{
    // This makes an HEVC source tagged HDR10, whose mastering display and content light metadata
    // should reach the output.
    testsupport::VideoFixtureOptions options;
    options.codec = testsupport::VideoCodec::Hevc;
    options.width = 320;
    options.height = 240;
    options.durationSeconds = 0.2;
    options.hdr10 = true;
    const QString input = source(QStringLiteral("pq.mp4"), options);

    const QString hevc = dir.file(QStringLiteral("hevc.mp4"));
    ASSERT_EQ(convert(input, hevc, videoSettings(VideoFormat::mp4, VideoCodec::hevc)), nullptr);
    const testsupport::ProbeResult probed = testsupport::probe(hevc);
    const testsupport::ProbedStream* stream = probed.first(QStringLiteral("video"));
    ASSERT_NE(stream, nullptr);
    // A 10-bit format with the Main 10 profile and the PQ transfer on BT.2020 primaries are all
    // expected in the output.
    EXPECT_EQ(stream->pixelFormat, QStringLiteral("yuv420p10le"));
    EXPECT_EQ(stream->profileName, QStringLiteral("Main 10"));
    EXPECT_EQ(stream->colorTransfer, QStringLiteral("smpte2084"));
    EXPECT_EQ(stream->colorPrimaries, QStringLiteral("bt2020"));

    // The metadata is read from the first decoded picture.
    const DecodedPicture first = testsupport::decodePicture(hevc, 0);
    ASSERT_TRUE(first.ok());
    ASSERT_TRUE(first.masteringDisplay.has_value());
    const AVMasteringDisplayMetadata& display = *first.masteringDisplay;
    // av_cmp_q compares the values of the fractions, and only some entries are checked: red x,
    // green y, blue x, white x and both luminances.
    EXPECT_EQ(av_cmp_q(display.display_primaries[0][0], AVRational { 34000, 50000 }), 0);
    EXPECT_EQ(av_cmp_q(display.display_primaries[1][1], AVRational { 34500, 50000 }), 0);
    EXPECT_EQ(av_cmp_q(display.display_primaries[2][0], AVRational { 7500, 50000 }), 0);
    EXPECT_EQ(av_cmp_q(display.white_point[0], AVRational { 15635, 50000 }), 0);
    EXPECT_EQ(av_cmp_q(display.max_luminance, AVRational { 1000, 1 }), 0);
    EXPECT_EQ(av_cmp_q(display.min_luminance, AVRational { 50, 10000 }), 0);
    // Content light levels must come through as well.
    ASSERT_TRUE(first.contentLight.has_value());
    EXPECT_EQ(first.contentLight->MaxCLL, 1000u);
    EXPECT_EQ(first.contentLight->MaxFALL, 400u);

    // H.264 stays High profile, 8 bits.
    const QString h264 = dir.file(QStringLiteral("h264.mp4"));
    ASSERT_EQ(convert(input, h264, videoSettings(VideoFormat::mp4, VideoCodec::h264)), nullptr);
    const testsupport::ProbeResult probedH264 = testsupport::probe(h264);
    ASSERT_NE(probedH264.first(QStringLiteral("video")), nullptr);
    EXPECT_EQ(probedH264.first(QStringLiteral("video"))->pixelFormat, QStringLiteral("yuv420p"));
}

// The console says in what depth an HDR source is written: the settings
// line names HEVC's 10-bit format, and H.264 and ProRes say their depth
// under the source's PQ tag.
TEST_F(VideoFieldsTest, AnHdrSourceIsToldInTheDepthItIsWritten)
{
    // A small size and a short length are enough, since only console lines and probe results are
    // checked.
    testsupport::VideoFixtureOptions options;
    options.codec = testsupport::VideoCodec::Hevc;
    options.width = 160;
    options.height = 120;
    options.durationSeconds = 0.12;
    options.hdr10 = true;
    const QString input = source(QStringLiteral("pq.mp4"), options);
    struct Case {
        const char* name;
        VideoFormat container;
        VideoCodec codec;
        const char* line;
        const char* pixelFormat;
    };
    // Each case pairs the line that must start a console line with the pixel format that the
    // settings line and the probe must both report.
    const Case cases[] = {
        { "HEVC", VideoFormat::mp4, VideoCodec::hevc, "🌈 HDR source: HEVC Main 10 (10-bit)",
            "yuv420p10le" },
        { "H.264", VideoFormat::mp4, VideoCodec::h264,
            "⚠️ HDR source: H.264 is written in 8 bits (4:2:0), tagged PQ; gradients may band "
            "(HEVC keeps 10 bits)",
            "yuv420p" },
        { "ProRes 422", VideoFormat::mov, VideoCodec::prores422,
            "🌈 HDR source: ProRes 422 is written in 10 bits (4:2:2), tagged PQ", "yuv422p10le" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Console::Capture console;
        const QString output = dir.file(QStringLiteral("out.")
            + (c.container == VideoFormat::mov ? QStringLiteral("mov") : QStringLiteral("mp4")));
        ASSERT_EQ(convert(input, output, videoSettings(c.container, c.codec)), nullptr);
        // This becomes true once a line starts with "🎯 CRF " and contains "pixelFormat:
        // <format>}"; the closing brace keeps "pixelFormat: yuv420p}" from matching "pixelFormat:
        // yuv420p10le}".
        bool settingsLine = false;
        for (const QString& line : console.lines())
            settingsLine = settingsLine
                || (line.startsWith(QStringLiteral("🎯 CRF "))
                    && line.contains(QStringLiteral("pixelFormat: ") + QLatin1String(c.pixelFormat)
                        + QStringLiteral("}")));
        // On failure, every captured line is printed.
        EXPECT_TRUE(settingsLine) << console.lines().join(u'\n').toStdString();
        bool depthLine = false;
        // The depth line is matched by its start only.
        for (const QString& line : console.lines())
            depthLine = depthLine || line.startsWith(QString::fromUtf8(c.line));
        EXPECT_TRUE(depthLine) << console.lines().join(u'\n').toStdString();
        // The written stream must match the announced pixel format and keep the PQ transfer for
        // every codec.
        const testsupport::ProbeResult probed = testsupport::probe(output);
        ASSERT_NE(probed.first(QStringLiteral("video")), nullptr);
        EXPECT_EQ(probed.first(QStringLiteral("video"))->pixelFormat, QLatin1String(c.pixelFormat));
        EXPECT_EQ(
            probed.first(QStringLiteral("video"))->colorTransfer, QStringLiteral("smpte2084"));
    }
}

// HEVC output from an SDR source stays 8-bit with the Main profile.
TEST_F(VideoFieldsTest, HevcOfAnSdrSourceStaysEightBit)
{
    // No codec or HDR tag is set here, unlike in the HDR fixtures above.
    testsupport::VideoFixtureOptions options;
    options.width = 160;
    options.height = 120;
    options.durationSeconds = 0.2;
    const QString input = source(QStringLiteral("sdr.mp4"), options);
    const QString hevc = dir.file(QStringLiteral("hevc.mp4"));
    ASSERT_EQ(convert(input, hevc, videoSettings(VideoFormat::mp4, VideoCodec::hevc)), nullptr);
    const testsupport::ProbeResult probed = testsupport::probe(hevc);
    ASSERT_NE(probed.first(QStringLiteral("video")), nullptr);
    EXPECT_EQ(probed.first(QStringLiteral("video"))->pixelFormat, QStringLiteral("yuv420p"));
    EXPECT_EQ(probed.first(QStringLiteral("video"))->profileName, QStringLiteral("Main"));
}

} // namespace
