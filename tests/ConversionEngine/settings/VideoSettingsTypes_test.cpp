/*
 * Checks the video settings types: raw values and their near misses, file extensions and FFmpeg
 * muxer names, FFmpeg codec ids and alpha support, frame sizes, export presets, quality-mode
 * labels and the frame-rate table. VideoFrameRate is checked in both directions. Forward, each
 * case has a label, a numeric rate, a category and a frame duration as a MediaTime fraction.
 * Backward, a measured fps maps to a case by rounding to three decimals, with source as the
 * fallback.
 */
#include "ConversionEngine/settings/FrameRateCategory.h"
#include "ConversionEngine/settings/QualityMode.h"
#include "ConversionEngine/settings/ResolutionMode.h"
#include "ConversionEngine/settings/VideoCodec.h"
#include "ConversionEngine/settings/VideoExportQuality.h"
#include "ConversionEngine/settings/VideoFormat.h"
#include "ConversionEngine/settings/VideoFrameRate.h"
#include "ConversionEngine/settings/VideoResolution.h"
#include "EngineTestSupport.h"

#include <QSet>

extern "C" {
#include <libavformat/avformat.h>
}

using namespace ConversionEngine;
using enginetest::expectNoCase;
using enginetest::expectPublishedTable;

TEST(VideoFormat, UpperCaseRawValuesLowerCaseExtensionsRealMuxers)
{
    // Raw values are upper case while extensions are lower case, so the lower-case extension text
    // must not parse as a format.
    expectPublishedTable<VideoFormat>(
        { { VideoFormat::mp4, "MP4" }, { VideoFormat::mov, "MOV" }, { VideoFormat::m4v, "M4V" } });
    expectNoCase<VideoFormat>({ "mp4", "Mp4", "MP4 ", "mov", "m4v", "MPEG-4", "" });

    // m4v is written with the mp4 muxer, so it is the only format whose muxer name differs from
    // its extension.
    const std::tuple<VideoFormat, const char*, const char*> rows[]
        = { { VideoFormat::mp4, "mp4", "mp4" }, { VideoFormat::mov, "mov", "mov" },
              { VideoFormat::m4v, "m4v", "mp4" } };
    for (const auto& [format, extension, muxer] : rows) {
        SCOPED_TRACE(extension);
        EXPECT_EQ(fileExtension(format), QString::fromUtf8(extension));
        EXPECT_EQ(fileType(format), QString::fromUtf8(muxer));
        EXPECT_NE(av_guess_format(muxer, nullptr, nullptr), nullptr);
    }
}

TEST(VideoCodec, RawValuesCodecIdsAndAlpha)
{
    expectPublishedTable<VideoCodec>({ { VideoCodec::h264, "H.264" }, { VideoCodec::hevc, "HEVC" },
        { VideoCodec::prores422, "ProRes 422" }, { VideoCodec::prores4444, "ProRes 4444" } });
    expectNoCase<VideoCodec>(
        { "H.265", "h.264", "H264", "hevc", "HEVC ", "ProRes422", "prores 4444", "" });

    // Both ProRes cases map to the same FFmpeg codec id, and only supportsAlpha tells 4444 from
    // 422.
    const std::tuple<VideoCodec, AVCodecID, bool> rows[]
        = { { VideoCodec::h264, AV_CODEC_ID_H264, false },
              { VideoCodec::hevc, AV_CODEC_ID_HEVC, false },
              { VideoCodec::prores422, AV_CODEC_ID_PRORES, false },
              { VideoCodec::prores4444, AV_CODEC_ID_PRORES, true } };
    for (const auto& [codec, id, alpha] : rows) {
        SCOPED_TRACE(rawValue(codec).toStdString());
        EXPECT_EQ(codecType(codec), id);
        EXPECT_EQ(supportsAlpha(codec), alpha);
    }
}

TEST(VideoResolution, RawValuesAndDimensions)
{
    expectPublishedTable<VideoResolution>(
        { { VideoResolution::sd480, "480p" }, { VideoResolution::hd720, "720p" },
            { VideoResolution::hd1080, "1080p" }, { VideoResolution::uhd4k, "4K" } });
    // 4K is the only raw value not ending in p, and its case is exact, so "4k" fails.
    expectNoCase<VideoResolution>({ "4k", "4K ", "480P", "1080", "720p ", "UHD", "" });

    EXPECT_EQ(dimensions(VideoResolution::sd480), QSizeF(640, 480));
    EXPECT_EQ(dimensions(VideoResolution::hd720), QSizeF(1280, 720));
    EXPECT_EQ(dimensions(VideoResolution::hd1080), QSizeF(1920, 1080));
    // The 4K case is reached through fromRawValue("4K") and its result is dereferenced, so this
    // line also depends on that parse succeeding.
    EXPECT_EQ(dimensions(*fromRawValue<VideoResolution>("4K")), QSizeF(3840, 2160));
}

TEST(ResolutionModeAndExportQuality, RawValuesAndPresets)
{
    expectPublishedTable<ResolutionMode>(
        { { ResolutionMode::fit, "Fit" }, { ResolutionMode::crop, "Crop" } });
    expectNoCase<ResolutionMode>({ "fit", "CROP", "Fit ", "" });

    expectPublishedTable<VideoExportQuality>(
        { { VideoExportQuality::highest, "Highest" }, { VideoExportQuality::high, "High" },
            { VideoExportQuality::medium, "Medium" }, { VideoExportQuality::low, "Low" } });
    expectNoCase<VideoExportQuality>({ "highest", "HIGH", "Low ", "Highest Quality", "" });

    // `high` names the 1920x1080 size preset; every preset is distinct.
    EXPECT_EQ(exportPreset(VideoExportQuality::high), QStringLiteral("1920x1080"));
    // Collecting every preset into a set and expecting four entries checks that no two quality
    // levels share a preset.
    QSet<QString> presets;
    for (VideoExportQuality quality : allCases<VideoExportQuality>())
        presets.insert(exportPreset(quality));
    EXPECT_EQ(presets.size(), 4);
}

TEST(QualityMode, DisplayNamesJoinTheFigures)
{
    // Labels embed the figures unchanged: CRF before a constant, kbps after a bitrate, min-max for
    // VBR, and target then (min-max) for two-pass. constant(-1) shows a negative figure is printed
    // as given.
    const std::pair<QualityMode, const char*> rows[] = {
        { QualityMode::constant(23), "CRF 23" },
        { QualityMode::averageBitrate(5000), "5000 kbps" },
        { QualityMode::variableBitrate(2500, 10000), "VBR 2500-10000 kbps" },
        { QualityMode::twoPassVBR(5000, 2500, 10000), "2-Pass VBR 5000 kbps (2500-10000)" },
        { QualityMode::constant(-1), "CRF -1" },
    };
    for (const auto& [mode, name] : rows)
        EXPECT_EQ(mode.displayName(), QString::fromUtf8(name));

    // twoPassVBR takes target, min and max in that order, as the accessors confirm.
    const QualityMode twoPass = QualityMode::twoPassVBR(5000, 2500, 10000);
    EXPECT_EQ(twoPass.kind(), QualityMode::Kind::twoPassVBR);
    EXPECT_EQ(twoPass.target(), 5000);
    EXPECT_EQ(twoPass.min(), 2500);
    EXPECT_EQ(twoPass.max(), 10000);
}

TEST(VideoFrameRate, TableOfRatesWithLabelsDurationsAndCategories)
{
    using platform::media::MediaTime;
    struct Row {
        VideoFrameRate rate;
        const char* raw;
        const char* label;
        double fps;
        MediaTime duration;
        FrameRateCategory category;
    };
    // Source has no rate: fps 0, an invalid duration and its own category. Rates with a 1001
    // numerator are the fractional ones, e.g. 1001/24000 s for 23.976 fps. 24 and 23.976 count as
    // cinema, 25 and 50 as PAL, and the rest as NTSC.
    const Row rows[] = {
        { VideoFrameRate::source, "Source", "Source", 0, MediaTime::invalid(),
            FrameRateCategory::source },
        { VideoFrameRate::fps23976, "23.976", "23.976 fps", 23.976, { 1001, 24000 },
            FrameRateCategory::cinema },
        { VideoFrameRate::fps24, "24", "24 fps", 24, { 1, 24 }, FrameRateCategory::cinema },
        { VideoFrameRate::fps25, "25", "25 fps", 25, { 1, 25 }, FrameRateCategory::pal },
        { VideoFrameRate::fps2997, "29.97", "29.97 fps", 29.97, { 1001, 30000 },
            FrameRateCategory::ntsc },
        { VideoFrameRate::fps30, "30", "30 fps", 30, { 1, 30 }, FrameRateCategory::ntsc },
        { VideoFrameRate::fps50, "50", "50 fps", 50, { 1, 50 }, FrameRateCategory::pal },
        { VideoFrameRate::fps5994, "59.94", "59.94 fps", 59.94, { 1001, 60000 },
            FrameRateCategory::ntsc },
        { VideoFrameRate::fps60, "60", "60 fps", 60, { 1, 60 }, FrameRateCategory::ntsc },
    };
    std::vector<std::pair<VideoFrameRate, QString>> table;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.raw);
        table.emplace_back(row.rate, QString::fromUtf8(row.raw));
        EXPECT_EQ(displayName(row.rate), QString::fromUtf8(row.label));
        EXPECT_EQ(numericValue(row.rate), row.fps);
        EXPECT_EQ(category(row.rate), row.category);
        const MediaTime duration = frameDuration(row.rate);
        // Only source may yield an invalid duration, so a valid one is required for every other
        // case.
        EXPECT_EQ(duration.isValid(), row.rate != VideoFrameRate::source);
        if (duration.isValid()) {
            // value and timescale are compared separately, so an equal time in other units, such
            // as 2002/48000, would fail.
            EXPECT_EQ(duration.value, row.duration.value);
            EXPECT_EQ(duration.timescale, row.duration.timescale);
            // Duration times rate must be one frame. For example, 1001/24000 s ≈ 0.0417083 s times
            // the nominal 23.976 gives about 0.999999, inside the 0.0001 tolerance.
            EXPECT_NEAR(duration.seconds() * row.fps, 1.0, 0.0001);
        }
    }
    expectPublishedTable<VideoFrameRate>(table);
    // The near misses include other spellings of valid rates, such as "23.98", "24.0" and
    // "29.970", and the display label "24 fps".
    expectNoCase<VideoFrameRate>(
        { "source", "23.98", "24.0", "24 fps", "29.970", " 25", "60 ", "" });
}

TEST(VideoFrameRate, FromNumericRoundsToThreeDecimals)
{
    // Each input is rounded to three decimals and then matched. 30000/1001 ≈ 29.97003 and 29.9696
    // both round to 29.970, giving fps2997. 24.0004 rounds to 24.000, but 24.0006 gives 24.001,
    // which matches nothing. Unmatched rates, zero, negatives and NaN all fall back to source.
    const std::pair<double, VideoFrameRate> rows[] = {
        { 24000.0 / 1001.0, VideoFrameRate::fps23976 },
        { 30000.0 / 1001.0, VideoFrameRate::fps2997 },
        { 60000.0 / 1001.0, VideoFrameRate::fps5994 },
        { 24.0004, VideoFrameRate::fps24 },
        { 24.0006, VideoFrameRate::source }, // rounds to 24.001
        { 25.0, VideoFrameRate::fps25 },
        { 29.9696, VideoFrameRate::fps2997 },
        { 50.0, VideoFrameRate::fps50 },
        { 60.0, VideoFrameRate::fps60 },
        { 0.0, VideoFrameRate::source },
        { 120.0, VideoFrameRate::source },
        { 23.97, VideoFrameRate::source },
        { -24.0, VideoFrameRate::source },
        { std::numeric_limits<double>::quiet_NaN(), VideoFrameRate::source },
    };
    for (const auto& [fps, expected] : rows) {
        SCOPED_TRACE(fps);
        EXPECT_EQ(videoFrameRateFromNumeric(fps), expected);
    }
}

TEST(FrameRateCategory, RawValuesAreTheirOwnLabels)
{
    expectPublishedTable<FrameRateCategory>(
        { { FrameRateCategory::source, "Source" }, { FrameRateCategory::cinema, "Cinema" },
            { FrameRateCategory::pal, "PAL" }, { FrameRateCategory::ntsc, "NTSC" } });
    expectNoCase<FrameRateCategory>({ "Pal", "ntsc", "Cinema ", "" });
    // Every category's display name is its raw value, including the upper-case PAL and NTSC.
    for (FrameRateCategory category : allCases<FrameRateCategory>())
        EXPECT_EQ(displayName(category), rawValue(category));
}
