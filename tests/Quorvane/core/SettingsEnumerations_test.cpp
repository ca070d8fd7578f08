/*
 * Checks the settings enumerations' raw-value tables, labels and bit-rate list lookup, and the
 * equality and hashing of the OutputFormat and QualityMode value types. The shared helper
 * expectTable walks allCases in declaration order. For each case it checks the raw value, and that
 * fromRawValue gives the same case back. It then feeds near-miss inputs that must parse to
 * nothing. The hashing tests build a QSet from every offered value and insert a duplicate, which
 * must not grow the set.
 */
#include "Quorvane/core/OutputFormat.h"
#include "Quorvane/core/QualityMode.h"
#include "Quorvane/core/SettingsEnumerations.h"
#include "support/Utf8String.h"

#include <QSet>

#include <gtest/gtest.h>

#include <vector>

using namespace Quorvane;

namespace
{

// Every case's raw value in declaration order, and texts or numbers that
// must give no value.
template <typename E>
void expectTable(const std::vector<RawValueOf<E>>& raws, const std::vector<RawValueOf<E>>& misses)
{
    // The size assertion stops the test before the loop can index past the end of raws, since it
    // reads raws[i] for every case.
    const auto cases = allCases<E>();
    ASSERT_EQ(cases.size(), raws.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(rawValue(cases[i]), raws[i]);
        // Checks the round trip: parsing a case's raw value must give back that same case.
        const auto back = fromRawValue<E>(raws[i]);
        ASSERT_TRUE(back.has_value()) << ::testing::PrintToString(raws[i]);
        EXPECT_EQ(*back, cases[i]);
    }
    // Each miss must give an empty optional; the printed miss names which input wrongly parsed.
    for (const auto& miss : misses)
        EXPECT_FALSE(fromRawValue<E>(miss).has_value()) << ::testing::PrintToString(miss);
}

using testsupport::s;

} // namespace

// gtest uses this overload when it prints a QString in failure messages and in PrintToString, so
// the texts appear quoted as UTF-8.
void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

TEST(SettingsEnumerations, RawValuesInOrderAndNearMisses)
{
    // The misses show that matching is exact: letter case counts, surrounding spaces are not
    // trimmed, and an empty text gives no value.
    expectTable<VideoFormat>({ s("MP4"), s("MOV") }, { s("mp4"), s("M4V"), s("MOV "), s("") });
    expectTable<AudioFormat>({ s("aiff"), s("wav"), s("m4a"), s("caf") },
        { s("CAF"), s("Caf"), s("WAV"), s("aif"), s(" wav") });
    expectTable<VideoCodec>({ s("H.264"), s("H.265"), s("ProRes 422"), s("ProRes 4444") },
        { s("HEVC"), s("h.264"), s("H264"), s("ProRes422"), s("prores 4444") });
    expectTable<VideoResolution>(
        { s("720p"), s("1080p"), s("4K") }, { s("480p"), s("4k"), s("2160p"), s("1080P") });
    // QualityModeType has a single case, so its label and abbreviations alone must be refused.
    expectTable<QualityModeType>({ s("Constant Quality (CRF)") },
        { s("Constant Quality"), s("constant quality (crf)"), s("CRF") });
    expectTable<ExportQualityPreset>({ s("Highest"), s("High"), s("Medium"), s("Low") },
        { s("highest"), s("HIGH"), s("Lowest") });
    expectTable<AudioHandlingMode>(
        { s("passthrough"), s("reencode") }, { s("Passthrough"), s("Re-encode"), s("re-encode") });
    expectTable<AudioCodec>({ s("AAC"), s("ALAC"), s("PCM"), s("HE-AAC"), s("HE-AAC v2") },
        { s("aac"), s("alac"), s("pcm"), s("HE-AACv2"), s("HE-AAC V2"), s("HE AAC") });
    expectTable<SampleRate>({ s("44.1 kHz"), s("48 kHz"), s("96 kHz") },
        { s("48kHz"), s("48 KHz"), s("48000"), s("44.1kHz"), s("48 kHz ") });
    // BitDepth raw values are plain integers, so the misses are numbers; 1624 is the two valid
    // figures run together.
    expectTable<BitDepth>({ 16, 24 }, { 0, 8, 32, -16, 1624 });
    // AudioBitrate raw values are kilobit figures: 128 parses, but 128000 (the same rate in bits)
    // and 129 (one off) do not.
    expectTable<AudioBitrate>(
        { 16, 24, 32, 48, 64, 128, 192, 256, 320 }, { 0, 96, 128000, 16000, 320000, -128, 129 });
}

TEST(SettingsEnumerations, LabelsAndCaseNames)
{
    // displayName is a label separate from the raw value: passthrough reads "Passthrough" here but
    // has the raw value "passthrough".
    EXPECT_EQ(displayName(AudioHandlingMode::passthrough), s("Passthrough"));
    EXPECT_EQ(displayName(AudioHandlingMode::reencode), s("Re-encode"));
    // caseName gives the case's identifier, "h264", not its raw value "H.264".
    EXPECT_EQ(caseName(VideoCodec::h264), s("h264"));
    EXPECT_EQ(caseName(VideoCodec::h265), s("h265"));
    EXPECT_EQ(caseName(VideoCodec::prores422), s("prores422"));
    EXPECT_EQ(caseName(VideoCodec::prores4444), s("prores4444"));
}

TEST(SettingsEnumerations, AudioBitrateListContains)
{
    const QList<AudioBitrate> heAac { AudioBitrate::kbps24, AudioBitrate::kbps32,
        AudioBitrate::kbps48, AudioBitrate::kbps64 };
    EXPECT_TRUE(audioBitrateListContains(AudioBitrate::kbps48, heAac));
    EXPECT_FALSE(audioBitrateListContains(AudioBitrate::kbps16, heAac));
    // An empty list contains nothing, so the lookup is false.
    EXPECT_FALSE(audioBitrateListContains(AudioBitrate::kbps128, {}));
}

TEST(OutputFormat, LabelsEqualityAndHashing)
{
    const auto offered = OutputFormat::offeredValues();
    const QStringList labels { s("Video (MP4)"), s("Video (MOV)"), s("Audio (AIFF)"),
        s("Audio (WAV)"), s("Audio (M4A)"), s("Audio (CAF)") };
    // Six formats are offered, videos first and then audios, in enumeration order.
    ASSERT_EQ(offered.size(), 6u);
    for (std::size_t i = 0; i < offered.size(); ++i)
        EXPECT_EQ(offered[i].label(), labels[static_cast<qsizetype>(i)]);

    EXPECT_NE(OutputFormat::video(VideoFormat::mp4), OutputFormat::audio(AudioFormat::m4a));
    EXPECT_EQ(OutputFormat::video(VideoFormat::mov), OutputFormat::video(VideoFormat::mov));
    EXPECT_TRUE(OutputFormat::video(VideoFormat::mov).isVideo());
    EXPECT_EQ(OutputFormat::audio(AudioFormat::caf).audioFormat(), AudioFormat::caf);
    EXPECT_FALSE(OutputFormat::audio(AudioFormat::caf).videoFormat().has_value());
    // A default-built OutputFormat equals audio WAV.
    EXPECT_EQ(OutputFormat(), OutputFormat::audio(AudioFormat::wav));

    // Inserting MP4 again leaves six entries. This shows that equal values hash alike and that the
    // six offered values are distinct.
    QSet<OutputFormat> set(offered.begin(), offered.end());
    set.insert(OutputFormat::video(VideoFormat::mp4));
    EXPECT_EQ(set.size(), 6);
}

TEST(QualityMode, AllCasesEqualityAndHashing)
{
    const auto all = QualityMode::allCases();
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(all[0], QualityMode::constant(23));
    EXPECT_EQ(all[1], QualityMode::averageBitrate(5000000));
    EXPECT_EQ(all[2], QualityMode::variableBitrate(1000000, 10000000));
    EXPECT_EQ(all[3], QualityMode::twoPassVBR(5000000, 1000000, 10000000));
    // A default QualityMode equals constant quality at 23.
    EXPECT_EQ(QualityMode(), QualityMode::constant(23));

    EXPECT_NE(QualityMode::constant(23), QualityMode::constant(24));
    // Argument order counts: min 1 max 2 is not min 2 max 1.
    EXPECT_NE(QualityMode::variableBitrate(1, 2), QualityMode::variableBitrate(2, 1));
    // The kind counts as well as the numbers: bitrate 23 differs from CRF 23.
    EXPECT_NE(QualityMode::averageBitrate(23), QualityMode::constant(23));
    EXPECT_EQ(qHash(QualityMode::twoPassVBR(1, 2, 3)), qHash(QualityMode::twoPassVBR(1, 2, 3)));

    QSet<QualityMode> set(all.begin(), all.end());
    set.insert(QualityMode::constant(23));
    EXPECT_EQ(set.size(), 4);
}
