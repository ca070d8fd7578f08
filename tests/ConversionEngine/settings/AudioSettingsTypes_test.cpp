/*
 * Checks the audio settings enumerations and value types against fixed tables: each case's raw
 * value, near-miss strings or numbers that must match no case, display labels and derived
 * properties. Containers are also checked against FFmpeg, where av_guess_format must find a muxer
 * under each name fileType returns. AudioLevelTarget and AudioLevelPreset are tested as value
 * types: equality must be symmetric, equal values must hash alike, and QSet sizes show how signed
 * zero and the kind of value affect identity. The last test ties Utilities::version to the project
 * version macro.
 */
#include "ConversionEngine/EngineVersion.h"
#include "ConversionEngine/settings/AudioBitrate.h"
#include "ConversionEngine/settings/AudioCodec.h"
#include "ConversionEngine/settings/AudioFormat.h"
#include "ConversionEngine/settings/AudioLevelPreset.h"
#include "ConversionEngine/settings/AudioLevelTarget.h"
#include "ConversionEngine/settings/BitDepth.h"
#include "ConversionEngine/settings/SampleRate.h"
#include "EngineTestSupport.h"

#include <QSet>

extern "C" {
#include <libavformat/avformat.h>
}

#include <limits>

using namespace ConversionEngine;
using enginetest::expectNoCase;
using enginetest::expectPublishedTable;

// The caf raw value is upper-case "CAF" while the others are lower case. The rejected list shows
// matching is exact, with no case folding or trimming, so "caf", "Caf" and "CAF " match nothing.
TEST(AudioFormat, RawValuesMatchExactlyIncludingUpperCaseCaf)
{
    expectPublishedTable<AudioFormat>({ { AudioFormat::aiff, "aiff" }, { AudioFormat::wav, "wav" },
        { AudioFormat::m4a, "m4a" }, { AudioFormat::caf, "CAF" } });
    expectNoCase<AudioFormat>(
        { "caf", "Caf", "cAF", "CAF ", " CAF", "AIFF", "Wav", "m4a ", "aif", "" });
}

TEST(AudioFormat, ContainerPropertiesNameRealMuxers)
{
    // One row per container: the extension written to disk, the FFmpeg muxer short name that
    // fileType returns, and whether the container is compressed.
    struct Row {
        AudioFormat format;
        const char* extension;
        const char* muxer;
        bool compressed;
    };
    // m4a is the only compressed container, and its muxer name "ipod" differs from its extension.
    // caf keeps the upper-case extension "CAF" but uses the lower-case muxer name "caf".
    const Row rows[] = { { AudioFormat::aiff, "aiff", "aiff", false },
        { AudioFormat::wav, "wav", "wav", false }, { AudioFormat::m4a, "m4a", "ipod", true },
        { AudioFormat::caf, "CAF", "caf", false } };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.extension);
        EXPECT_EQ(fileExtension(row.format), QString::fromUtf8(row.extension));
        EXPECT_EQ(fileType(row.format), QString::fromUtf8(row.muxer));
        EXPECT_EQ(isCompressed(row.format), row.compressed);
        // av_guess_format looks up a registered muxer by short name, so a null result means the
        // name fileType returns could not be used to open an FFmpeg output.
        EXPECT_NE(av_guess_format(row.muxer, nullptr, nullptr), nullptr)
            << "FFmpeg has no muxer named " << row.muxer;
    }
}

TEST(AudioFormat, FormatIdentifierDependsOnTheCodecOnly)
{
    // Identifiers are given as raw 32-bit numbers per codec. The outer loop over every AudioFormat
    // case shows that the container argument never changes the result.
    const std::pair<AudioCodec, uint32_t> expected[] = { { AudioCodec::aac, 0x61616320 },
        { AudioCodec::alac, 0x616C6163 }, { AudioCodec::pcm, 0x6C70636D },
        { AudioCodec::heAac, 0x61616368 }, { AudioCodec::heAacV2, 0x61616370 } };
    for (AudioFormat container : allCases<AudioFormat>()) {
        for (const auto& [codec, identifier] : expected) {
            SCOPED_TRACE(rawValue(container).toStdString() + " / " + rawValue(codec).toStdString());
            EXPECT_EQ(appleAudioFormatID(container, codec), identifier);
        }
    }
}

TEST(AudioCodec, RawValuesMatchExactly)
{
    // Only the HE-AAC variants use upper case and spaces in their raw values. "HE-AACv2" and
    // "HE-AAC V2" must still fail, so spacing and case inside the value count.
    expectPublishedTable<AudioCodec>(
        { { AudioCodec::aac, "aac" }, { AudioCodec::alac, "alac" }, { AudioCodec::pcm, "pcm" },
            { AudioCodec::heAac, "HE-AAC" }, { AudioCodec::heAacV2, "HE-AAC v2" } });
    expectNoCase<AudioCodec>(
        { "AAC", "aac ", "he-aac", "HE-AACv2", "HE-AAC V2", "HE-AAC v2 ", "PCM", "lpcm", "" });
}

TEST(NumericRawValues, SampleRateAndBitDepthMatchByExactEquality)
{
    // Float raw values match by exact equality. 44100.5 and the kilohertz figure 44.1 match
    // nothing, and NaN, which equals nothing, must not match either.
    expectPublishedTable<SampleRate>({ { SampleRate::rate44100, 44100.0f },
        { SampleRate::rate48000, 48000.0f }, { SampleRate::rate96000, 96000.0f } });
    expectNoCase<SampleRate>({ 44100.5f, 44.1f, 48.0f, 0.0f, -44100.0f, 88200.0f,
        std::numeric_limits<float>::quiet_NaN() });

    // Only 16 and 24 are bit depths. 8 and 32 are absent, and -16 is not mapped by its magnitude.
    expectPublishedTable<BitDepth>({ { BitDepth::depth16, 16 }, { BitDepth::depth24, 24 } });
    expectNoCase<BitDepth>({ 0, 8, 15, 17, 32, -16 });
}

TEST(AudioBitrate, RawValuesAreBitsPerSecondWithKbpsLabelsAndCodecFit)
{
    // Each row gives the bitrate's raw bits per second, its kbps label, and whether it suits AAC,
    // HE-AAC and HE-AAC v2, in that order.
    struct Row {
        AudioBitrate bitrate;
        int bitsPerSecond;
        const char* label;
        bool aac, heAac, heAacV2;
    };
    // The fit flags form three bands: AAC from 128 to 320 kbps, HE-AAC from 24 to 64, and HE-AAC
    // v2 from 16 to 32. So 24 and 32 kbps suit both HE-AAC kinds, and no rate suits AAC together
    // with an HE-AAC kind.
    const Row rows[] = {
        { AudioBitrate::kbps16, 16000, "16 kbps", false, false, true },
        { AudioBitrate::kbps24, 24000, "24 kbps", false, true, true },
        { AudioBitrate::kbps32, 32000, "32 kbps", false, true, true },
        { AudioBitrate::kbps48, 48000, "48 kbps", false, true, false },
        { AudioBitrate::kbps64, 64000, "64 kbps", false, true, false },
        { AudioBitrate::kbps128, 128000, "128 kbps", true, false, false },
        { AudioBitrate::kbps192, 192000, "192 kbps", true, false, false },
        { AudioBitrate::kbps256, 256000, "256 kbps", true, false, false },
        { AudioBitrate::kbps320, 320000, "320 kbps", true, false, false },
    };
    // The parse table is built from the same rows as the property checks, so raw values and
    // properties come from one list.
    std::vector<std::pair<AudioBitrate, int>> table;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        table.emplace_back(row.bitrate, row.bitsPerSecond);
        EXPECT_EQ(displayName(row.bitrate), QString::fromUtf8(row.label));
        EXPECT_EQ(isOptimalForAAC(row.bitrate), row.aac);
        EXPECT_EQ(isOptimalForHEAAC(row.bitrate), row.heAac);
        EXPECT_EQ(isOptimalForHEAACv2(row.bitrate), row.heAacV2);
    }
    expectPublishedTable<AudioBitrate>(table);
    // Kilobit figures are not raw values.
    expectNoCase<AudioBitrate>({ 16, 128, 320, 127999, 128001, 0, -128000 });
}

TEST(AudioLevelTarget, EqualOnlyForTheSameCaseAndFigure)
{
    struct Row {
        AudioLevelTarget a, b;
        bool equal;
    };
    // none is a case of its own and differs from dbFS(0). The same figure under dbFS and
    // integratedLUFS is unequal. 0 and -0 dBFS compare equal, as the floats do.
    const Row rows[] = {
        { AudioLevelTarget::none(), AudioLevelTarget::none(), true },
        { AudioLevelTarget::dbFS(-0.2f), AudioLevelTarget::dbFS(-0.2f), true },
        { AudioLevelTarget::dbFS(-0.2f), AudioLevelTarget::integratedLUFS(-0.2f), false },
        { AudioLevelTarget::dbFS(-1.0f), AudioLevelTarget::dbFS(-2.0f), false },
        { AudioLevelTarget::integratedLUFS(-23.0f), AudioLevelTarget::integratedLUFS(-23.0f),
            true },
        { AudioLevelTarget::none(), AudioLevelTarget::dbFS(0.0f), false },
        { AudioLevelTarget::dbFS(0.0f), AudioLevelTarget::dbFS(-0.0f), true },
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(i);
        // Both operand orders are checked, so equality must be symmetric.
        EXPECT_EQ(rows[i].a == rows[i].b, rows[i].equal);
        EXPECT_EQ(rows[i].b == rows[i].a, rows[i].equal);
        // Hashes are compared only for equal pairs, since unequal values may share a hash. Both
        // hash() and std::hash must agree, which matters for +0 and -0, whose IEEE bit patterns
        // differ.
        if (rows[i].equal) {
            EXPECT_EQ(rows[i].a.hash(), rows[i].b.hash());
            EXPECT_EQ(std::hash<AudioLevelTarget> {}(rows[i].a),
                std::hash<AudioLevelTarget> {}(rows[i].b));
        }
    }
    // Four inserts give three entries: dbFS(0) and dbFS(-0) merge, while integratedLUFS(0) and
    // none stay distinct. So the hash QSet uses must agree with ==.
    const QSet<AudioLevelTarget> set { AudioLevelTarget::dbFS(0.0f), AudioLevelTarget::dbFS(-0.0f),
        AudioLevelTarget::integratedLUFS(0.0f), AudioLevelTarget::none() };
    EXPECT_EQ(set.size(), 3);
}

TEST(AudioLevelPreset, NamedPresetsInOrderWithTheirFigures)
{
    struct Row {
        AudioLevelPreset preset;
        float lufs;
        const char* name;
    };
    // Rows follow the order allCases must return. Each named preset has a fixed LUFS figure that
    // also appears in its display name.
    const Row rows[] = { { AudioLevelPreset::ebur128(), -23.0f, "EBU R128 (-23 LUFS)" },
        { AudioLevelPreset::atsc(), -24.0f, "ATSC A/85 (-24 LUFS)" },
        { AudioLevelPreset::talkoverBed(), -33.0f, "Talkover Bed (-33 LUFS)" },
        { AudioLevelPreset::spotify(), -14.0f, "Spotify (-14 LUFS)" },
        { AudioLevelPreset::youtube(), -13.0f, "YouTube (-13 LUFS)" } };
    const auto all = AudioLevelPreset::allCases();
    // ASSERT stops the test on a count mismatch, because the loop indexes rows by position in all.
    ASSERT_EQ(all.size(), std::size(rows));
    for (std::size_t i = 0; i < all.size(); ++i) {
        SCOPED_TRACE(rows[i].name);
        EXPECT_EQ(all[i], rows[i].preset);
        EXPECT_EQ(all[i].lufsValue(), rows[i].lufs);
        EXPECT_EQ(all[i].displayName(), QString::fromUtf8(rows[i].name));
    }
}

TEST(AudioLevelPreset, CustomShowsItsFigureTruncatedTowardZero)
{
    // The shown figure is truncated toward zero, not rounded: -23.7 shows -23 and 5.9 shows 5.
    // Both -0.4 and -0.0 show 0 with no minus sign, while lufsValue still returns the exact float.
    const std::pair<float, const char*> rows[] = {
        { -23.7f, "Custom (-23 LUFS)" },
        { -0.4f, "Custom (0 LUFS)" },
        { -0.0f, "Custom (0 LUFS)" },
        { 5.9f, "Custom (5 LUFS)" },
        { -16.0f, "Custom (-16 LUFS)" },
    };
    for (const auto& [value, name] : rows) {
        SCOPED_TRACE(name);
        // createCustom and custom build equal presets for the same figure, as the next test
        // checks. Either way the kind is custom.
        const AudioLevelPreset preset = AudioLevelPreset::createCustom(value);
        EXPECT_EQ(preset.kind(), AudioLevelPreset::Kind::custom);
        EXPECT_EQ(preset.lufsValue(), value);
        EXPECT_EQ(preset.displayName(), QString::fromUtf8(name));
    }
    // Figures no level control produces still give some text rather than undefined behaviour.
    EXPECT_FALSE(
        AudioLevelPreset::custom(std::numeric_limits<float>::quiet_NaN()).displayName().isEmpty());
    EXPECT_FALSE(
        AudioLevelPreset::custom(std::numeric_limits<float>::infinity()).displayName().isEmpty());
    // -3.0e38 lies far outside the int range, so the test requires only that some text comes back.
    EXPECT_FALSE(AudioLevelPreset::custom(-3.0e38f).displayName().isEmpty());
}

TEST(AudioLevelPreset, CustomIsEqualByValueAndNeverToANamedPreset)
{
    // A custom preset with the same figure as EBU R128 is still unequal to it, so the kind is part
    // of equality.
    EXPECT_NE(AudioLevelPreset::custom(-23.0f), AudioLevelPreset::ebur128());
    EXPECT_EQ(AudioLevelPreset::custom(-23.0f), AudioLevelPreset::createCustom(-23.0f));
    EXPECT_NE(AudioLevelPreset::custom(-23.0f), AudioLevelPreset::custom(-23.5f));
    // custom(0) and custom(-0) must hash alike, because the floats compare equal.
    EXPECT_EQ(AudioLevelPreset::custom(0.0f).hash(), AudioLevelPreset::custom(-0.0f).hash());

    // Five inserts give three entries: the duplicate ebur128 and custom(-23) values merge, and
    // custom(-23) stays apart from ebur128.
    const QSet<AudioLevelPreset> set { AudioLevelPreset::ebur128(), AudioLevelPreset::ebur128(),
        AudioLevelPreset::custom(-23.0f), AudioLevelPreset::custom(-23.0f),
        AudioLevelPreset::custom(-14.0f) };
    EXPECT_EQ(set.size(), 3);
}

TEST(Utilities, VersionIsTheProjectVersion)
{
    // The expected text is the QUORVANE_PROJECT_VERSION macro turned into a string literal, so
    // version() must return it unchanged.
    EXPECT_EQ(Utilities::version(), QStringLiteral(QUORVANE_PROJECT_VERSION));
}
