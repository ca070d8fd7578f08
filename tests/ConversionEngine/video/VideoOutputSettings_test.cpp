/*
 * Checks the video setting rules against fixed numbers: how the output size follows the source and
 * a preset, how a CRF value becomes a bit rate or a ProRes quality, which encoder, tag and pixel
 * format each codec gets, which container the writer uses, and which rate, channels and bit rate
 * go with the sound. Most tests are tables of inputs and expected results, each row run under its
 * own trace so a failure names its row. Captured console lines are compared as well, since the log
 * text is part of what these functions must produce. The codec table also asks FFmpeg whether each
 * named encoder exists and accepts the chosen pixel format.
 */
#include "ConversionEngine/errors/ConversionError.h"
#include "ConversionEngine/video/VideoAudioSettings.h"
#include "ConversionEngine/video/VideoOutputDimensions.h"
#include "ConversionEngine/video/VideoOutputSettings.h"
#include "EngineTestSupport.h"
#include "platform/foundation/Console.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <cmath>
#include <limits>

using namespace ConversionEngine;
using platform::foundation::Console;
using platform::media::MediaTime;

namespace
{

// A source with a format description and a coded size only, so the coded size is used rather than
// the natural-size fallback.
SourceVideoFormat coded(int32_t width, int32_t height)
{
    SourceVideoFormat source;
    source.hasFormatDescription = true;
    source.codedWidth = width;
    source.codedHeight = height;
    return source;
}

} // namespace

// With a preset, a 16:9 source takes the preset size; any other shape keeps the preset height and
// derives an even width from the aspect ratio, so 1080×1920 gives 1080 × 0.5625 = 607.5, cut to
// 607 and then 606, and 720×576 at the 480 preset gives 480 × 1.25 = 600. Smaller sources are
// scaled up, so 640×480 becomes 1440×1080. Without a preset the sides are made even, and
// 1279.9×720.5 is logged as the source size 1278×720, not as an odd-size adjustment.
TEST(VideoOutputDimensions, SizeRulesForPresetsAndSourceSize)
{
    struct Row {
        double width, height;
        std::optional<VideoResolution> resolution;
        VideoDimensions expected;
        const char* line;
    };
    const Row rows[] = {
        { 1920, 1080, VideoResolution::hd1080, { 1920, 1080 },
            "🎯 Using target dimensions: 1920×1080 (exact match)" },
        { 1920, 1080, VideoResolution::hd720, { 1280, 720 },
            "🎯 Using target dimensions: 1280×720 (will scale from 1920×1080)" },
        { 3840, 2160, VideoResolution::hd720, { 1280, 720 },
            "🎯 Using target dimensions: 1280×720 (will scale from 3840×2160)" },
        { 1440, 1080, VideoResolution::hd1080, { 1440, 1080 },
            "🎯 Scaled dimensions to maintain aspect ratio: 1440×1080 (AR: 1.3333333333333333)" },
        { 640, 480, VideoResolution::hd1080, { 1440, 1080 },
            "   Source: 640×480, Target preset: 1920.0×1080.0" },
        { 1080, 1920, VideoResolution::hd1080, { 606, 1080 },
            "🎯 Scaled dimensions to maintain aspect ratio: 606×1080 (AR: 0.5625)" },
        { 1080, 1920, VideoResolution::uhd4k, { 1214, 2160 }, nullptr },
        { 1920, 1088, VideoResolution::hd1080, { 1904, 1080 }, nullptr },
        { 720, 576, VideoResolution::sd480, { 600, 480 }, nullptr },
        { 1281, 721, std::nullopt, { 1280, 720 },
            "⚠️ Adjusted odd dimensions: 1281×721 → 1280×720" },
        { 1280, 720, std::nullopt, { 1280, 720 }, "🎯 Using source dimensions: 1280×720" },
        { 1279.9, 720.5, std::nullopt, { 1278, 720 }, "🎯 Using source dimensions: 1278×720" },
        // Computed sides never reach 0.
        { 1, 1, std::nullopt, { 2, 2 }, "⚠️ Adjusted odd dimensions: 1×1 → 2×2" },
        { 1, 2000, VideoResolution::hd720, { 2, 720 }, nullptr },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.width << "x" << row.height);
        Console::Capture console;
        EXPECT_EQ(outputDimensions(row.width, row.height, row.resolution), row.expected);
        if (row.line) {
            EXPECT_TRUE(console.contains(QString::fromUtf8(row.line)))
                << console.lines().join('\n').toStdString();
        }
    }

    // An even source must not trigger the odd-size line.
    Console::Capture console;
    outputDimensions(1280, 720, std::nullopt);
    EXPECT_FALSE(console.lines().join('\n').contains(QStringLiteral("Adjusted odd")));
}

// Zero, sub-pixel, negative, NaN, infinite and huge sides all raise the same invalid-structure
// error, with or without a preset; a call that returns normally fails the test.
TEST(VideoOutputDimensions, UnusableSourceSizesFailAsInvalidStructure)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const std::pair<double, double> sizes[] = { { 0, 1080 }, { 1920, 0 }, { 0.5, 720 },
        { -1920, 1080 }, { nan, 1080 }, { 1920, inf }, { 1e12, 1080 } };
    const ConversionError expected
        = ConversionError::invalidFileStructure(QStringLiteral("Invalid video dimensions"));
    for (const auto& [width, height] : sizes) {
        for (const auto resolution :
            { std::optional<VideoResolution>(), std::optional(VideoResolution::hd720) }) {
            SCOPED_TRACE(testing::Message()
                << width << "x" << height << " preset " << resolution.has_value());
            try {
                outputDimensions(width, height, resolution);
                ADD_FAILURE() << "no error";
            } catch (const ConversionError& error) {
                EXPECT_EQ(error, expected);
            }
        }
    }
}

// The rows fit bits per pixel = 0.81 − 0.022 × CRF, clamped to 0.04…0.70, times width × height ×
// 30; CRF 23 at 1920×1080 gives 0.304 × 2073600 × 30 = 18911232. CRF 5 and below hit the 0.70 cap,
// CRF 35 and above the 0.04 floor. The 720p CRF 23 value is one under the exact product 8404992,
// so the rows pin the result exactly as the code computes it.
TEST(VideoOutputSettings, CrfBitrateMatchesPublishedTable)
{
    struct Row {
        int crf;
        int64_t at720, at1080, at4k;
    };
    const Row rows[] = {
        { 5, 19353600, 43545600, 174182400 },
        { -10, 19353600, 43545600, 174182400 },
        { 18, 11446272, 25754112, 103016448 },
        { 20, 10229760, 23016960, 92067840 },
        { 23, 8404991, 18911232, 75644928 },
        { 28, 5363712, 12068352, 48273408 },
        { 35, 1105920, 2488320, 9953280 },
        { 51, 1105920, 2488320, 9953280 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.crf);
        EXPECT_EQ(crfBitrate(row.crf, 1280, 720), row.at720);
        EXPECT_EQ(crfBitrate(row.crf, 1920, 1080), row.at1080);
        EXPECT_EQ(crfBitrate(row.crf, 3840, 2160), row.at4k);
    }

    Console::Capture console;
    crfBitrate(3, 1920, 1080);
    crfBitrate(23, 1920, 1080);
    // The megabit figure is whole: 43545600 is logged as 43 and 18911232 as 18.
    EXPECT_TRUE(console.contains(
        QStringLiteral("🎯 CRF 3 → 0.700 bpp → 43545600 bps (43 Mbps) for 1920x1080")));
    EXPECT_TRUE(console.contains(
        QStringLiteral("🎯 CRF 23 → 0.304 bpp → 18911232 bps (18 Mbps) for 1920x1080")));
}

// Quality is 1 − CRF/51, clamped to 0…1: CRF 18 gives about 0.647 and CRF 23 about 0.549; exact
// float equality pins the computation.
TEST(VideoOutputSettings, ProResQualityFromCrf)
{
    const std::pair<int, float> rows[] = { { -3, 1.0f }, { 0, 1.0f }, { 18, 0.64705884f },
        { 23, 0.54901958f }, { 51, 0.0f }, { 80, 0.0f } };
    for (const auto& [crf, quality] : rows) {
        SCOPED_TRACE(crf);
        EXPECT_EQ(proResQuality(crf), quality);
    }
}

// Every codec's settings name an encoder that exists and takes the pixel
// format we feed it, with the rate control the codec is given.
TEST(VideoOutputSettings, CodecSettingsAreUsableByFFmpeg)
{
    struct Row {
        VideoCodec codec;
        const char* encoder;
        const char* tag;
        AVPixelFormat pixelFormat;
        bool bitRate;
    };
    // H.264 and HEVC get a bit rate and no quality; both ProRes variants get a quality and no bit
    // rate, sharing one encoder with different tags and pixel formats.
    const Row rows[] = {
        { VideoCodec::h264, "libx264", "avc1", AV_PIX_FMT_YUV420P, true },
        { VideoCodec::hevc, "libx265", "hvc1", AV_PIX_FMT_YUV420P, true },
        { VideoCodec::prores422, "prores_ks", "apcn", AV_PIX_FMT_YUV422P10LE, false },
        { VideoCodec::prores4444, "prores_ks", "ap4h", AV_PIX_FMT_YUVA444P10LE, false },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.encoder);
        const VideoOutputSettings settings = createVideoOutputSettings(
            coded(1920, 1080), 23, row.codec, std::nullopt, VideoFrameRate::fps25);
        EXPECT_EQ(settings.codec, row.codec);
        EXPECT_EQ(settings.encoderName, QString::fromLatin1(row.encoder));
        EXPECT_EQ(settings.codecTag, QString::fromLatin1(row.tag));
        EXPECT_EQ(settings.pixelFormat, row.pixelFormat);
        EXPECT_EQ(settings.width, 1920);
        EXPECT_EQ(settings.height, 1080);
        EXPECT_EQ(settings.frameDuration, MediaTime(1, 25));
        if (row.bitRate) {
            // CRF 23 at 1920×1080, the same figure as in the bit-rate table.
            EXPECT_EQ(settings.averageBitRate, 18911232);
            EXPECT_EQ(settings.quality, std::nullopt);
        } else {
            EXPECT_EQ(settings.averageBitRate, std::nullopt);
            EXPECT_EQ(settings.quality, 0.54901958f);
        }

        const AVCodec* encoder = avcodec_find_encoder_by_name(row.encoder);
        ASSERT_NE(encoder, nullptr);
        EXPECT_EQ(encoder->id, settings.codecId);
        bool takesFormat = false;
        // The encoder's pixel-format list ends with AV_PIX_FMT_NONE; a null list counts as
        // accepting nothing.
        for (const AVPixelFormat* format = encoder->pix_fmts; format && *format != AV_PIX_FMT_NONE;
             ++format)
            takesFormat = takesFormat || *format == settings.pixelFormat;
        EXPECT_TRUE(takesFormat);
    }

    const VideoOutputSettings h264 = createVideoOutputSettings(
        coded(1280, 720), 23, VideoCodec::h264, std::nullopt, VideoFrameRate::source);
    EXPECT_EQ(h264.profile, QStringLiteral("high"));
    EXPECT_TRUE(h264.cabac);
    EXPECT_EQ(h264.averageBitRate, 8404991);
    // Keeping the source frame rate leaves the frame duration invalid instead of setting one.
    EXPECT_FALSE(h264.frameDuration.isValid());
}

TEST(VideoOutputSettings, ConsoleReportsSizeColourAndSettings)
{
    // An HDR 4K source with primaries and transfer given but its matrix left unspecified.
    SourceVideoFormat hdr = coded(3840, 2160);
    hdr.colorPrimaries = QStringLiteral("ITU_R_2020");
    hdr.transferFunction = QStringLiteral("SMPTE_ST_2084_PQ");
    hdr.colour = { AVCOL_PRI_BT2020, AVCOL_TRC_SMPTE2084, AVCOL_SPC_UNSPECIFIED,
        AVCOL_RANGE_UNSPECIFIED, 2160 };
    {
        Console::Capture console;
        const VideoOutputSettings settings = createVideoOutputSettings(
            hdr, 40, VideoCodec::prores4444, VideoResolution::hd1080, VideoFrameRate::source);
        // The whole console output is compared in order; the preset scales 3840×2160 down to
        // 1920×1080 exactly, and CRF 40 with ProRes gives quality 1 − 40/51 ≈ 0.2157.
        const QStringList expected = {
            "📐 Coded dimensions: 3840×2160 (actual pixel buffer size)",
            "🎯 Using target dimensions: 1920×1080 (will scale from 3840×2160)",
            "📺 Source color properties:",
            "   Primaries: ITU_R_2020",
            "   Transfer: SMPTE_ST_2084_PQ",
            "   Matrix: unknown",
            // What is written: HDR's own matrix, not the encoder's default.
            "📺 Using color properties:",
            "   Primaries: ITU_R_2020",
            "   Transfer: SMPTE_ST_2084_PQ",
            "   Matrix: ITU_R_2020",
            "🎯 CRF 40 video settings (color handled by encoder): " + settings.description(),
            "   Source had: ITU_R_2020, SMPTE_ST_2084_PQ, ITU_R_2020",
        };
        EXPECT_EQ(console.lines(), expected);
        EXPECT_TRUE(settings.description().contains(QStringLiteral("quality: 0.21568626")));
    }

    // Without a format description the natural size is used: 1281.7 is logged as 1281 and made
    // even as 1280; no source colour block is printed, yet the output colours still default to
    // ITU_R_709_2 primaries.
    SourceVideoFormat noDescription;
    noDescription.naturalWidth = 1281.7;
    noDescription.naturalHeight = 720;
    Console::Capture console;
    const VideoOutputSettings settings = createVideoOutputSettings(
        noDescription, 23, VideoCodec::hevc, std::nullopt, VideoFrameRate::fps2997);
    EXPECT_EQ(settings.width, 1280);
    // 29.97 fps is held as the exact ratio 1001/30000 per frame.
    EXPECT_EQ(settings.frameDuration, MediaTime(1001, 30000));
    EXPECT_EQ(console.lines().first(), QStringLiteral("📐 Using naturalSize: 1281×720 (fallback)"));
    EXPECT_FALSE(console.contains(QStringLiteral("📺 Source color properties:")));
    EXPECT_TRUE(console.contains(QStringLiteral("   Primaries: ITU_R_709_2")));

    // A NaN natural width reaches the size check and throws, even with a preset given.
    SourceVideoFormat broken;
    broken.naturalWidth = std::numeric_limits<double>::quiet_NaN();
    broken.naturalHeight = 720;
    EXPECT_THROW(createVideoOutputSettings(
                     broken, 23, VideoCodec::h264, VideoResolution::hd720, VideoFrameRate::source),
        ConversionError);
}

// Either ProRes codec replaces the requested container with mov and logs that once; the other
// codecs log nothing, and m4v is written by the mp4 muxer.
TEST(VideoOutputSettings, ProResAlwaysWritesAQuickTimeMovie)
{
    struct Row {
        VideoCodec codec;
        VideoFormat container;
        const char* muxer;
        const char* line;
    };
    const Row rows[] = {
        { VideoCodec::prores422, VideoFormat::mp4, "mov",
            "🔧 Using .mov file type for ProRes 422 in CRF mode" },
        { VideoCodec::prores4444, VideoFormat::m4v, "mov",
            "🔧 Using .mov file type for ProRes 4444 in CRF mode" },
        { VideoCodec::h264, VideoFormat::m4v, "mp4", nullptr },
        { VideoCodec::hevc, VideoFormat::mov, "mov", nullptr },
        { VideoCodec::h264, VideoFormat::mp4, "mp4", nullptr },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.muxer);
        Console::Capture console;
        EXPECT_EQ(writerFileType(row.codec, row.container), QString::fromLatin1(row.muxer));
        if (row.line) {
            EXPECT_EQ(console.lines(), QStringList { QString::fromUtf8(row.line) });
        } else {
            EXPECT_TRUE(console.lines().isEmpty());
        }
    }
}

// Rates 44100, 48000 and 96000 are kept and any other, 88200 and 44100.5 included, becomes 48000;
// one, two and six channels are kept, eight drops to six and zero becomes two; the bit rate is
// 128000 per output channel. No source gives 48000 Hz stereo at 256000 and logs nothing.
TEST(VideoAudioSettings, RatesChannelsAndBitRateOfTheSound)
{
    struct Row {
        std::optional<SourceAudioFormat> source;
        VideoAudioSettings expected;
    };
    const Row rows[] = {
        { SourceAudioFormat { 44100, 2 }, { 44100, 2, 256000 } },
        { SourceAudioFormat { 48000, 1 }, { 48000, 1, 128000 } },
        { SourceAudioFormat { 96000, 6 }, { 96000, 6, 768000 } },
        { SourceAudioFormat { 22050, 2 }, { 48000, 2, 256000 } },
        { SourceAudioFormat { 88200, 8 }, { 48000, 6, 768000 } },
        { SourceAudioFormat { 44100.5, 2 }, { 48000, 2, 256000 } },
        { SourceAudioFormat { 32000, 0 }, { 48000, 2, 256000 } },
        { std::nullopt, { 48000, 2, 256000 } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.source ? row.source->sampleRate : -1);
        EXPECT_EQ(videoAudioSettings(row.source), row.expected);
    }

    Console::Capture console;
    videoAudioSettings(SourceAudioFormat { 88200, 8 });
    EXPECT_EQ(console.lines(),
        (QStringList { "🎵 Source Audio: 8 ch, 88200 Hz", "🎵 Output Audio: 6 ch, 48000 Hz" }));
    console.clear();
    videoAudioSettings(std::nullopt);
    EXPECT_TRUE(console.lines().isEmpty());
}
