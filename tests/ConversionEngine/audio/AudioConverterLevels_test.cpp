// Peak and loudness normalisation through the audio converter, measured on
// the decoded outputs, and the file-reading level measurements themselves.

#include "AudioConverterTestSupport.h"
#include "AudioDecodeBack.h"
#include "EngineTestSupport.h"
#include "LevelTestSignals.h"

#include "ConversionEngine/audio/AudioConverter.h"
#include "ConversionEngine/levels/AudioLevelAnalysis.h"
#include "ConversionEngine/levels/AudioLevelGains.h"
#include "platform/foundation/Console.h"
#include "support/MediaFixtures.h"
#include "support/TempDir.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{

using namespace ConversionEngine;
using testsupport::AudioContainer;
using testsupport::AudioFixtureOptions;
using testsupport::Signal;

// The headroom the loudness stage keeps below its target: 20·log10(0.98).
const double kLoudnessHeadroomDB = 20.0 * std::log10(0.98);

// Builds fixture options for a 1 kHz signal whose amplitude is given in dBFS; container, rate,
// channel count and bit depth pass straight through, and signal and length default to a two-second
// sine.
AudioFixtureOptions tone(AudioContainer container, int rate, int channels, int bitDepth,
    double dbfs, Signal signal = Signal::Sine, double seconds = 2.0)
{
    AudioFixtureOptions options;
    options.container = container;
    options.sampleRate = rate;
    options.channels = channels;
    options.bitDepth = bitDepth;
    options.durationSeconds = seconds;
    options.signal = signal;
    options.frequency = 1000.0;
    // Converts dBFS to a linear amplitude, e.g. −6 dBFS gives 10^(−0.3) ≈ 0.501 and −20 dBFS gives
    // 0.1.
    options.amplitude = std::pow(10.0, dbfs / 20.0);
    return options;
}

double dB(double linear)
{
    // A linear peak of exactly 0 yields negative infinity from std::log10, so callers only use
    // this on non-silent output.
    return 20.0 * std::log10(linear);
}

// Measures integrated loudness of already decoded samples by wrapping them in an in-memory buffer
// source, so the converter's output is judged by the same analyzer regardless of container.
float loudnessOf(const audiotest::DecodedSound& sound)
{
    return IntegratedLoudnessAnalyzer::analyze(
        LevelTestSignals::bufferSource(sound.samples, sound.sampleRate, sound.channels))
        .integratedLUFS;
}

// One parameterised conversion; the suite that runs it decides whether expected is read as a dBFS
// peak or as LUFS.
struct LevelCase {
    const char* name;
    AudioFixtureOptions source;
    AudioFormat format;
    AudioSettings settings;
    double expected; // dBFS peak or LUFS of the decoded output
    double tolerance;
};

// Lets GoogleTest print a failing case by its name instead of dumping the struct's bytes.
void PrintTo(const LevelCase& c, std::ostream* os)
{
    *os << c.name;
}

using audiotest::settings;
using AC = AudioCodec;
using SR = SampleRate;

AudioSettings peakTo(AudioCodec codec, SampleRate rate, std::optional<BitDepth> depth, float dbfs)
{
    // Both helpers leave the fourth settings argument empty and differ only in which
    // AudioLevelTarget kind they build.
    return settings(codec, rate, depth, std::nullopt, AudioLevelTarget::dbFS(dbfs));
}

AudioSettings loudnessTo(
    AudioCodec codec, SampleRate rate, std::optional<BitDepth> depth, float lufs)
{
    return settings(codec, rate, depth, std::nullopt, AudioLevelTarget::integratedLUFS(lufs));
}

// Peak normalisation lands on its target at the source's rate; a target
// above −0.2 dBFS is held at the −0.2 dBFS ceiling.
const LevelCase kPeakCases[] = {
    { "RaisesToMinusOneIntoWav24", tone(AudioContainer::Wav, 48000, 2, 16, -6), AudioFormat::wav,
        peakTo(AC::pcm, SR::rate48000, BitDepth::depth24, -1.0f), -1.0, 0.01 },
    { "LowersToMinusTwelveIntoAiff16", tone(AudioContainer::Wav, 96000, 1, 24, -0.5),
        AudioFormat::aiff, peakTo(AC::pcm, SR::rate96000, BitDepth::depth16, -12.0f), -12.0, 0.01 },
    { "NoiseIntoCafAlac", tone(AudioContainer::Flac, 44100, 2, 24, -9, Signal::Noise),
        AudioFormat::caf, peakTo(AC::alac, SR::rate44100, std::nullopt, -0.5f), -0.5, 0.01 },
    { "IntoM4aAlac", tone(AudioContainer::Wav, 48000, 2, 16, -20), AudioFormat::m4a,
        peakTo(AC::alac, SR::rate48000, std::nullopt, -3.0f), -3.0, 0.01 },
    { "HeldAtTheCeiling", tone(AudioContainer::Wav, 48000, 2, 16, -6), AudioFormat::wav,
        peakTo(AC::pcm, SR::rate48000, BitDepth::depth24, 0.0f), -0.2, 0.01 },
};

// Loudness normalisation lands 0.18 LU below its target (the 0.98 headroom).
const LevelCase kLoudnessCases[] = {
    { "RaisesQuietToneIntoWav24", tone(AudioContainer::Wav, 48000, 2, 24, -30), AudioFormat::wav,
        loudnessTo(AC::pcm, SR::rate48000, BitDepth::depth24, -23.0f), -23.0 + kLoudnessHeadroomDB,
        0.1 },
    { "LowersLoudToneThroughResampling", tone(AudioContainer::Wav, 44100, 2, 16, -10),
        AudioFormat::wav, loudnessTo(AC::pcm, SR::rate48000, BitDepth::depth16, -16.0f),
        -16.0 + kLoudnessHeadroomDB, 0.1 },
    { "NoiseIntoCafAlac", tone(AudioContainer::Flac, 48000, 2, 24, -30, Signal::Noise),
        AudioFormat::caf, loudnessTo(AC::alac, SR::rate48000, std::nullopt, -24.0f),
        -24.0 + kLoudnessHeadroomDB, 0.1 },
    { "MonoIntoM4aAac", tone(AudioContainer::Wav, 48000, 1, 16, -20), AudioFormat::m4a,
        loudnessTo(AC::aac, SR::rate48000, std::nullopt, -14.0f), -14.0 + kLoudnessHeadroomDB,
        0.2 },
};

// Shared fixture for both level suites; each test instance gets its own TempDir, so input and
// output files never collide between cases.
class AudioConverterLevels : public ::testing::TestWithParam<LevelCase>
{
protected:
    audiotest::DecodedSound convert(const LevelCase& c)
    {
        // The source is written as in.src whatever its container, and the output extension follows
        // the requested format.
        const QString input
            = testsupport::makeAudioFile(dir_.file(QStringLiteral("in.src")), c.source);
        const QString output = dir_.file(QStringLiteral("out.") + fileExtension(c.format));
        AudioConverter converter;
        const std::exception_ptr failure
            = audiotest::convert(converter, input, output, c.format, c.settings);
        // A non-fatal check is used because fatal assertions cannot appear in a function that
        // returns a value; a failed conversion still shows up as a decode error in the caller.
        EXPECT_FALSE(failure) << audiotest::describe(failure);
        return audiotest::decodeSound(output);
    }

    testsupport::TempDir dir_;
};

// Empty subclasses give the peak and loudness tables separate suites, so each table is
// instantiated only with its own test body.
class AudioConverterPeakLevels : public AudioConverterLevels
{
};
class AudioConverterLoudness : public AudioConverterLevels
{
};

TEST_P(AudioConverterPeakLevels, DecodedPeakIsTheTarget)
{
    const LevelCase& c = GetParam();
    const audiotest::DecodedSound decoded = convert(c);
    ASSERT_TRUE(decoded.ok()) << decoded.error.toStdString();
    // For example, RaisesToMinusOneIntoWav24 starts at −6 dBFS, so the converter must apply +5 dB
    // for the decoded peak to read −1 ± 0.01 dBFS.
    EXPECT_NEAR(dB(decoded.peak()), c.expected, c.tolerance);
}

TEST_P(AudioConverterLoudness, DecodedLoudnessIsTheTargetLessTheHeadroom)
{
    const LevelCase& c = GetParam();
    const audiotest::DecodedSound decoded = convert(c);
    ASSERT_TRUE(decoded.ok()) << decoded.error.toStdString();
    // The expected value already includes the headroom: −23 + 20·log10(0.98) ≈ −23.18 LUFS.
    EXPECT_NEAR(loudnessOf(decoded), c.expected, c.tolerance);
    // Loudness gain must also respect the peak ceiling; 1e-4 allows for quantisation of the
    // written samples.
    EXPECT_LE(decoded.peak(), AudioLevelGains::ceiling + 1e-4);
}

// Each case name becomes the test's suffix, so names must be unique within a table and contain
// only characters GoogleTest accepts.
auto caseName
    = [](const ::testing::TestParamInfo<LevelCase>& info) { return std::string(info.param.name); };
INSTANTIATE_TEST_SUITE_P(
    AudioConverter, AudioConverterPeakLevels, ::testing::ValuesIn(kPeakCases), caseName);
INSTANTIATE_TEST_SUITE_P(
    AudioConverter, AudioConverterLoudness, ::testing::ValuesIn(kLoudnessCases), caseName);

// Nothing to normalise: an input shorter than one 400 ms block, or silence,
// has no block above the gate. The samples pass untouched (no 30 dB boost
// into the limiter) and the console says why.
TEST(AudioConverterLevelEdges, LoudnessTargetLeavesShortAndSilentInputsUntouched)
{
    // The 0.3 s tone is shorter than one 400 ms block, and the 1 s input is pure silence; neither
    // has a block above the gate.
    const AudioFixtureOptions inputs[] = {
        tone(AudioContainer::Wav, 48000, 2, 16, -40, Signal::Sine, 0.3),
        tone(AudioContainer::Wav, 44100, 1, 16, 0, Signal::Silence, 1.0),
    };
    for (const AudioFixtureOptions& options : inputs) {
        // The durations differ (0.3 vs 1.0), so the trace identifies which input failed.
        SCOPED_TRACE(testing::Message() << options.durationSeconds << " s");
        testsupport::TempDir dir;
        const QString input
            = testsupport::makeAudioFile(dir.file(QStringLiteral("in.wav")), options);
        const QString output = dir.file(QStringLiteral("out.wav"));
        // Captures console output for the duration of the conversion so the no-gated-blocks
        // warning can be looked for.
        platform::foundation::Console::Capture console;
        AudioConverter converter;
        const std::exception_ptr failure = audiotest::convert(converter, input, output,
            AudioFormat::wav,
            loudnessTo(AudioCodec::pcm, options.sampleRate == 44100 ? SR::rate44100 : SR::rate48000,
                BitDepth::depth16, -14.0f));
        ASSERT_FALSE(failure) << audiotest::describe(failure);
        EXPECT_TRUE(console.contains(AudioLevelGains::noGatedBlocksWarning));
        // Compares decoded samples of both files rather than file bytes, so container header
        // differences do not matter.
        EXPECT_EQ(audiotest::decodeSound(output).samples, audiotest::decodeSound(input).samples);
    }
}

TEST(AudioConverterLevelEdges, PeakTargetKeepsSilenceSilent)
{
    testsupport::TempDir dir;
    const QString input = testsupport::makeAudioFile(dir.file(QStringLiteral("in.wav")),
        tone(AudioContainer::Wav, 48000, 2, 16, 0, Signal::Silence, 0.5));
    const QString output = dir.file(QStringLiteral("out.wav"));
    AudioConverter converter;
    const std::exception_ptr failure = audiotest::convert(converter, input, output,
        AudioFormat::wav, peakTo(AudioCodec::pcm, SR::rate48000, BitDepth::depth24, -1.0f));
    ASSERT_FALSE(failure) << audiotest::describe(failure);
    const audiotest::DecodedSound decoded = audiotest::decodeSound(output);
    // 0.5 s at 48 kHz is 24000 frames; this checks the silent input was neither dropped nor
    // padded.
    ASSERT_EQ(decoded.frames(), 24000);
    // Exact zero: applying any gain to silence must still give silence, not a NaN or noise from
    // dividing by a zero peak.
    EXPECT_EQ(decoded.peak(), 0.0);
}

// Infinite or NaN samples count as 0 for the measurement as for the output:
// the level target is met by the finite samples, in both modes.
TEST(AudioConverterLevelEdges, SamplesThatAreNotFiniteAreMeasuredAsSilence)
{
    const float values[]
        = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() };
    for (float value : values) {
        SCOPED_TRACE(testing::Message() << value);
        testsupport::TempDir dir;
        std::vector<float> samples = LevelTestSignals::sine(48000, 2, 1.0, -20);
        // One non-finite value in the middle of an otherwise −20 dBFS sine.
        samples[samples.size() / 2] = value;
        const QString input
            = audiotest::writeFloatWav(dir.file(QStringLiteral("in.wav")), 48000, 2, samples);
        const QString output = dir.file(QStringLiteral("out.wav"));
        AudioConverter converter;
        const std::exception_ptr failure
            = audiotest::convert(converter, input, output, AudioFormat::wav,
                settings(AudioCodec::pcm, SR::rate48000, BitDepth::depth24, std::nullopt,
                    AudioLevelTarget::dbFS(-6.0f)));
        ASSERT_FALSE(failure) << audiotest::describe(failure);
        const audiotest::DecodedSound decoded = audiotest::decodeSound(output);
        // The finite sine peaks near −20 dBFS, so meeting −6 dBFS means about +14 dB of gain was
        // derived from the finite samples alone; a non-finite peak would have driven the gain
        // elsewhere.
        EXPECT_NEAR(20 * std::log10(decoded.peak()), -6.0, 0.01);
    }
}

// The loudness analysis of a file, EBU Tech 3341 style: 1 kHz tones at X dBFS
// in both channels read X LUFS, one channel alone 3.01 LU less, silences are
// gated out.
TEST(AudioLevelAnalysis, MeasuresFilesWithinATenthOfALoudnessUnit)
{
    using LevelTestSignals::Segment;
    using LevelTestSignals::silence;
    struct Case {
        int rate;
        int channels;
        std::vector<Segment> segments;
    };
    // Stereo tones at −23 and −33 dBFS should read −23 and −33 LUFS, the mono −23 dBFS tone about
    // −26.01 LUFS, and the last case checks that 1.5 s of silence between two tones is gated out.
    const Case cases[] = {
        { 48000, 2, { LevelTestSignals::tone(2, -23) } },
        { 44100, 2, { LevelTestSignals::tone(2, -33) } },
        { 96000, 1, { LevelTestSignals::tone(2, -23) } },
        { 48000, 2,
            { LevelTestSignals::tone(1, -23), silence(1.5), LevelTestSignals::tone(1, -23) } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
            << c.rate << " Hz, " << c.channels << " ch, " << c.segments.size() << " segments");
        testsupport::TempDir dir;
        const QString path = audiotest::writeFloatWav(dir.file(QStringLiteral("in.wav")), c.rate,
            c.channels, LevelTestSignals::sequence(c.rate, c.channels, c.segments));
        const auto result = AudioLevelAnalysis::analyzeIntegratedLoudness(path);
        EXPECT_NEAR(result.integratedLUFS,
            LevelTestSignals::referenceLoudness(c.channels, c.segments), 0.1);
    }
}

TEST(AudioLevelAnalysis, MeasuresThePeakOfAFile)
{
    testsupport::TempDir dir;
    std::vector<float> samples = LevelTestSignals::sine(44100, 2, 0.5, -12);
    // A −12 dBFS sine peaks near 0.251, so this single −0.75 sample is the largest magnitude; the
    // meter must report its absolute value.
    samples[1001] = -0.75f;
    const QString path
        = audiotest::writeFloatWav(dir.file(QStringLiteral("in.wav")), 44100, 2, samples);
    const PeakLevelMeter::Level level = AudioLevelAnalysis::analyzePeakLevel(path);
    EXPECT_FLOAT_EQ(level.linearPeak, 0.75f);
    // dB(0.75) ≈ −2.499 dBFS.
    EXPECT_NEAR(level.peakLevelDBFS, dB(0.75), 1e-4);
}

} // namespace

namespace
{

// A clipped master resampled after its gain stage overshoots between its
// samples; the level stages run at the output rate, so the ceiling holds and
// a peak target is met where the output is.
TEST(AudioConverterLevelEdges, TheCeilingHoldsAtEveryOutputRate)
{
    testsupport::TempDir dir;
    // A +6 dBFS sine has amplitude about 1.995; clamping to ±1 flattens its tops into a clipped
    // master whose samples all sit at or below full scale.
    std::vector<float> samples = LevelTestSignals::sine(44100, 2, 1.0, 6);
    for (float& sample : samples)
        sample = std::clamp(sample, -1.0f, 1.0f);
    const QString input
        = audiotest::writeFloatWav(dir.file(QStringLiteral("master.wav")), 44100, 2, samples);
    // One step of a 24-bit signed sample, 2^−23, used as slack for the written output.
    const double lsb = 1.0 / 8388608.0;
    // Both output rates differ from the 44.1 kHz source, so every conversion here resamples.
    for (const SR rate : { SR::rate48000, SR::rate96000 }) {
        for (const AudioLevelTarget& target :
            { AudioLevelTarget::dbFS(-1.0f), AudioLevelTarget::integratedLUFS(-5.0f) }) {
            SCOPED_TRACE(
                testing::Message() << rawValue(rate) << " Hz, level kind " << int(target.kind()));
            const QString output = dir.file(QStringLiteral("out.wav"));
            // Removes the previous iteration's output so a stale file cannot be decoded if this
            // conversion writes nothing.
            QFile::remove(output);
            AudioConverter converter;
            const std::exception_ptr failure
                = audiotest::convert(converter, input, output, AudioFormat::wav,
                    settings(AudioCodec::pcm, rate, BitDepth::depth24, std::nullopt, target));
            ASSERT_FALSE(failure) << audiotest::describe(failure);
            const audiotest::DecodedSound decoded = audiotest::decodeSound(output);
            // Confirms the output really is at the requested rate, so the peak checks below apply
            // to resampled audio.
            ASSERT_EQ(decoded.sampleRate, static_cast<int>(rawValue(rate)));
            EXPECT_LE(decoded.peak(), AudioLevelGains::ceiling + lsb);
            // Only the peak target has a level to match; the −5 LUFS target on this clipped master
            // is checked only against the ceiling above.
            if (target.kind() == AudioLevelTarget::Kind::dbFS) {
                EXPECT_NEAR(20 * std::log10(decoded.peak()), -1.0, 0.02);
            }
        }
    }
}

} // namespace
