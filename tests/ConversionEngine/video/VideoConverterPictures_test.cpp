// What the pictures of a video output look like: ProRes quality, colour,
// display shape and deinterlacing.

#include "VideoConverterTestSupport.h"
#include "platform/foundation/Console.h"
#include "support/RecordingFixtures.h"

#include <QFileInfo>

#include <cmath>

namespace
{

using namespace videotest;
using testsupport::RecordingOptions;

// A ramp with fine grain, so the quantiser shows in the size.
void drawNoise(AVFrame* frame, int index)
{
    // The seed depends on the frame index, so each frame's grain differs from the one before it.
    uint32_t state = 12345u + uint32_t(index) * 7919u;
    for (int y = 0; y < frame->height; ++y)
        for (int x = 0; x < frame->width; ++x) {
            // This is a linear congruential step. Unsigned 32-bit wraparound is defined behaviour,
            // so the sequence is the same on every run.
            state = state * 1664525u + 1013904223u;
            // Luma is a diagonal ramp plus grain of 0–23 taken from the state's top byte. At
            // 320×240 the largest value is 60 + 139 + 23 = 222, which fits in 8 bits.
            frame->data[0][y * frame->linesize[0] + x]
                = uint8_t(60 + (x + y) / 4 + (state >> 24) % 24);
        }
    // YUV420P chroma planes are half width and half height. Filling them with 128 makes them
    // neutral, so the picture is grey.
    for (int plane = 1; plane <= 2; ++plane)
        for (int y = 0; y < frame->height / 2; ++y)
            std::memset(
                frame->data[plane] + y * frame->linesize[plane], 128, size_t(frame->width / 2));
}

TEST_F(VideoConverterTest, ProResQualityFollowsTheCrf)
{
    RecordingOptions options;
    options.width = 320;
    options.height = 240;
    options.durationSeconds = 0.4;
    options.draw = drawNoise;
    const QString input
        = testsupport::makeRecording(dir.file(QStringLiteral("noise.mp4")), options);

    // sizes[i] belongs to crfs[i]: sizes[0] is CRF 5 and sizes[1] is CRF 45.
    qint64 sizes[2] = {};
    const int crfs[2] = { 5, 45 };
    for (int i = 0; i < 2; ++i) {
        const QString output = dir.file(QStringLiteral("prores%1.mov").arg(crfs[i]));
        // convert returns a null exception_ptr when the conversion succeeds.
        ASSERT_EQ(convert(input, output,
                      videoSettings(VideoFormat::mov, VideoCodec::prores422, std::nullopt,
                          VideoFrameRate::source, QualityMode::constant(crfs[i]))),
            nullptr);
        sizes[i] = QFileInfo(output).size();
    }
    // A finer quantiser keeps more of the detail.
    EXPECT_GT(sizes[0], sizes[1] * 2);
}

// How much each line differs from the next (the two fields of a frame).
double fieldDifference(const testsupport::DecodedPicture& picture)
{
    // Only luma is used. Each even line is compared with the line below it. The sum covers
    // height/2 line pairs of width pixels, so dividing by width × height / 2 gives the mean
    // absolute difference per pixel pair.
    double sum = 0;
    for (int y = 0; y + 1 < picture.height; y += 2)
        for (int x = 0; x < picture.width; ++x)
            sum += std::abs(picture.at(0, x, y) - picture.at(0, x, y + 1));
    return sum / (double(picture.width) * picture.height / 2);
}

TEST_F(VideoConverterTest, MakeProgressiveDeinterlacesAndKeepOriginalLeavesTheFields)
{
    RecordingOptions options;
    options.width = 1920;
    options.height = 1080;
    options.durationSeconds = 0.16;
    options.interlacedTopFirst = true;
    options.draw = drawMovingEdge;
    const QString input
        = testsupport::makeRecording(dir.file(QStringLiteral("interlaced.mp4")), options);
    // The source's combing is measured first and must exceed one level per pixel, so the case that
    // keeps the fields has combing to keep.
    const double sourceCombing = fieldDifference(testsupport::decodePicture(input, 3));
    ASSERT_GT(sourceCombing, 1.0);

    const DeinterlacingSettings makeProgressive { true, DeinterlacingMethod::yadif, std::nullopt,
        true };
    struct Case {
        const char* name;
        std::optional<DeinterlacingSettings> deinterlacing;
        bool combed;
    };
    const Case cases[] = {
        { "Make Progressive", makeProgressive, false },
        { "Keep Original", std::nullopt, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both cases write to the same name, and each conversion replaces the previous file.
        const QString output = dir.file(QStringLiteral("progressive.mp4"));
        QFuture<void> future = converter->convertVideo(input, output,
            videoSettings(VideoFormat::mp4, VideoCodec::h264, std::nullopt, VideoFrameRate::source,
                QualityMode::constant(10)),
            c.deinterlacing);
        letTheStartPass(*converter, clock, future);
        waitFor(future);
        ASSERT_EQ(failureOf(future), nullptr);

        // One frame per frame, at the source's times.
        const testsupport::DecodedVideo video = testsupport::decodeVideo(output);
        // At 25 fps, 0.16 s is four frames. Deinterlacing must keep one output frame per source
        // frame and not emit one per field.
        ASSERT_EQ(video.frameCount(), 4u);
        for (size_t i = 0; i < video.frameCount(); ++i)
            EXPECT_NEAR(video.timestamps[i] - video.timestamps[0], double(i) / 25, 1e-6);
        const testsupport::DecodedPicture picture = testsupport::decodePicture(output, 3);
        ASSERT_TRUE(picture.ok());
        const double combing = fieldDifference(picture);
        // Keeping the fields must retain more than 70 % of the source's combing, and deinterlacing
        // must bring it below 30 %.
        if (c.combed)
            EXPECT_GT(combing, sourceCombing * 0.7);
        else
            EXPECT_LT(combing, sourceCombing * 0.3);
    }
}

struct Rgb {
    double r, g, b;
};

// A limited-range 8-bit YUV pixel as RGB 0…255, read with the given matrix coefficients.
Rgb toRgb(int y8, int u8, int v8, double kr, double kb)
{
    // Limited-range scaling: luma spans 16–235 in 219 steps, and chroma spans 224 steps around
    // 128.
    const double y = (y8 - 16) / 219.0;
    const double cb = (u8 - 128) / 224.0;
    const double cr = (v8 - 128) / 224.0;
    const double kg = 1 - kr - kb;
    // This inverts Y' = kr R + kg G + kb B, with Cr = (R − Y') / (2(1 − kr)) and Cb = (B − Y') /
    // (2(1 − kb)). G then follows from Y' once R and B are known.
    const double r = y + 2 * (1 - kr) * cr;
    const double b = y + 2 * (1 - kb) * cb;
    const double g = (y - kr * r - kb * b) / kg;
    return { r * 255, g * 255, b * 255 };
}

// The green bar of 75 % colour bars, (0, 191, 0), written with BT.601 coefficients.
void drawBt601Green(AVFrame* frame, int)
{
    // With R and B at zero, Y' is just 0.587 × G. The divisors 1.772 and 1.402 are 2(1 − 0.114)
    // and 2(1 − 0.299). Worked through: Y' ≈ 0.4397 gives Y 112, U 72 and V 58.
    const double y = 0.587 * 191 / 255;
    testsupport::fillPicture(frame, int(std::lround(16 + 219 * y)),
        int(std::lround(128 + 224 * (-y / 1.772))), int(std::lround(128 + 224 * (-y / 1.402))));
}

TEST_F(VideoConverterTest, OutputsAreTaggedWithTheColourOfTheirPixels)
{
    struct Case {
        const char* name;
        int width, height;
        AVColorPrimaries primaries;
        AVColorTransferCharacteristic transfer;
        AVColorSpace matrix;
        std::optional<VideoResolution> resolution;
        const char* wantPrimaries;
        const char* wantTransfer;
        const char* wantMatrix;
        double kr, kb; // how the output's pixels must be read to give the source's green
        QStringList announced; // the console's "📺 Using color properties:" block
    };
    const auto block = [](const char* primaries, const char* transfer, const char* matrix) {
        return QStringList { QStringLiteral("📺 Using color properties:"),
            QStringLiteral("   Primaries: ") + QLatin1String(primaries),
            QStringLiteral("   Transfer: ") + QLatin1String(transfer),
            QStringLiteral("   Matrix: ") + QLatin1String(matrix) };
    };
    // In the first case, read with BT.709's kr and kb, the output must still come back green, so
    // the pixels themselves have to be converted when scaling to 1080p. The untagged cases keep
    // 601 pixels and get tags by height: 576 lines give bt470bg primaries and 360 lines give
    // smpte170m.
    const Case cases[] = {
        { "BT.601 SD scaled to 1080p", 720, 576, AVCOL_PRI_BT470BG, AVCOL_TRC_SMPTE170M,
            AVCOL_SPC_SMPTE170M, VideoResolution::hd1080, "bt709", "bt709", "bt709", 0.2126, 0.0722,
            block("ITU_R_709_2", "ITU_R_709_2", "ITU_R_709_2") },
        { "untagged SD kept at its size", 720, 576, AVCOL_PRI_UNSPECIFIED, AVCOL_TRC_UNSPECIFIED,
            AVCOL_SPC_UNSPECIFIED, std::nullopt, "bt470bg", "smpte170m", "smpte170m", 0.299, 0.114,
            block("EBU_3213", "ITU_R_709_2", "ITU_R_601_4") },
        { "untagged 360 lines", 640, 360, AVCOL_PRI_UNSPECIFIED, AVCOL_TRC_UNSPECIFIED,
            AVCOL_SPC_UNSPECIFIED, std::nullopt, "smpte170m", "smpte170m", "smpte170m", 0.299,
            0.114, block("SMPTE_C", "ITU_R_709_2", "ITU_R_601_4") },
        { "HDR keeps its tags", 320, 240, AVCOL_PRI_BT2020, AVCOL_TRC_SMPTE2084,
            AVCOL_SPC_BT2020_NCL, std::nullopt, "bt2020", "smpte2084", "bt2020nc", 0.2627, 0.0593,
            block("ITU_R_2020", "SMPTE_ST_2084_PQ", "ITU_R_2020") },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingOptions options;
        options.width = c.width;
        options.height = c.height;
        options.durationSeconds = 0.12;
        options.primaries = c.primaries;
        options.transfer = c.transfer;
        options.matrix = c.matrix;
        options.draw = drawBt601Green;
        const QString input
            = testsupport::makeRecording(dir.file(QStringLiteral("bars.mp4")), options);
        const QString output = dir.file(QStringLiteral("bars-out.mp4"));
        platform::foundation::Console::Capture console;
        ASSERT_EQ(
            convert(input, output, videoSettings(VideoFormat::mp4, VideoCodec::h264, c.resolution)),
            nullptr);
        // The console names the tags written, in the form the source's are reported in.
        const QStringList lines = console.lines();
        // The block is found by its header line, and the four lines from there must match in
        // order.
        const qsizetype at = lines.indexOf(c.announced.front());
        ASSERT_GE(at, 0);
        EXPECT_EQ(lines.mid(at, 4), c.announced);

        const testsupport::ProbeResult probed = testsupport::probe(output);
        ASSERT_TRUE(probed.ok() && probed.first(QStringLiteral("video")));
        const testsupport::ProbedStream& video = *probed.first(QStringLiteral("video"));
        EXPECT_EQ(video.colorPrimaries, QLatin1String(c.wantPrimaries));
        EXPECT_EQ(video.colorTransfer, QLatin1String(c.wantTransfer));
        EXPECT_EQ(video.colorMatrix, QLatin1String(c.wantMatrix));

        const testsupport::DecodedPicture picture = testsupport::decodePicture(output, 1);
        ASSERT_TRUE(picture.ok());
        // The sample is taken at the centre. Chroma is read at half the coordinates because 4:2:0
        // planes are half size.
        const int x = picture.width / 2;
        const int y = picture.height / 2;
        const Rgb green = toRgb(picture.at(0, x, y), picture.at(1, x / 2, y / 2),
            picture.at(2, x / 2, y / 2), c.kr, c.kb);
        // HDR still goes through the decode above; only the colour comparison is skipped.
        if (c.primaries == AVCOL_PRI_BT2020)
            continue; // not 601 pixels to begin with: only the tags matter
        // A tolerance of 4 levels out of 255 absorbs rounding and compression.
        EXPECT_NEAR(green.r, 0, 4);
        EXPECT_NEAR(green.g, 191, 4);
        EXPECT_NEAR(green.b, 0, 4);
    }
}

TEST_F(VideoConverterTest, NonSquarePixelsKeepTheDisplayShape)
{
    struct Case {
        const char* name;
        int width, height;
        AVRational sampleAspect;
        std::optional<VideoResolution> resolution;
        int wantWidth, wantHeight;
        AVRational wantAspect;
        double displayAspect;
    };
    // For PAL, 720 × 64/45 / 576 = 1024/576 = 16/9. For NTSC, 720 × 32/27 / 480 ≈ 1.778. At 720p
    // the PAL picture must widen to 1280 with square pixels, while 640×480 keeps 4:3 as 960×720.
    const Case cases[] = {
        { "PAL widescreen at its size", 720, 576, { 64, 45 }, std::nullopt, 720, 576, { 64, 45 },
            16.0 / 9 },
        { "PAL widescreen at 720p", 720, 576, { 64, 45 }, VideoResolution::hd720, 1280, 720,
            { 1, 1 }, 16.0 / 9 },
        { "NTSC DVD widescreen at its size", 720, 480, { 32, 27 }, std::nullopt, 720, 480,
            { 32, 27 }, 16.0 / 9 },
        { "square pixels at 720p", 640, 480, { 1, 1 }, VideoResolution::hd720, 960, 720, { 1, 1 },
            4.0 / 3 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingOptions options;
        options.width = c.width;
        options.height = c.height;
        options.durationSeconds = 0.08;
        options.sampleAspect = c.sampleAspect;
        const QString input
            = testsupport::makeRecording(dir.file(QStringLiteral("wide.mp4")), options);
        const QString output = dir.file(QStringLiteral("wide-out.mp4"));
        ASSERT_EQ(
            convert(input, output, videoSettings(VideoFormat::mp4, VideoCodec::h264, c.resolution)),
            nullptr);

        const testsupport::DecodedPicture picture = testsupport::decodePicture(output, 0);
        ASSERT_TRUE(picture.ok());
        EXPECT_EQ(picture.width, c.wantWidth);
        EXPECT_EQ(picture.height, c.wantHeight);
        // An unset sample aspect, with a numerator of 0, counts as square pixels.
        const AVRational aspect
            = picture.sampleAspect.num > 0 ? picture.sampleAspect : AVRational { 1, 1 };
        // av_cmp_q compares the rationals exactly, so the aspect must come back as this fraction
        // or an equal one.
        EXPECT_EQ(av_cmp_q(aspect, c.wantAspect), 0) << aspect.num << ":" << aspect.den;
        // The display aspect is width × pixel aspect / height, and it must match within 0.01.
        EXPECT_NEAR(picture.width * av_q2d(aspect) / picture.height, c.displayAspect, 0.01);
    }
}

} // namespace
