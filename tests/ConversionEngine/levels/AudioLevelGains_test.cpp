/*
 * Tests AudioLevelGains, which holds two gains for float samples: dbfsGain, derived from a peak
 * measurement, and lufsGain, derived from an integrated-loudness measurement. Each gain comes from
 * the difference between a target and a measured level in decibels, and the loudness gain is
 * limited to ±30 dB. apply() multiplies by the gains, adds a 0.98 headroom factor on the loudness
 * path, and clamps to a −0.2 dBFS ceiling, while unity gains leave every sample untouched.
 * Round-trip tests measure with IntegratedLoudnessAnalyzer or PeakLevelMeter, apply the gain, and
 * measure again. Sample checks are bit-exact wherever the expected value is computed with the same
 * float operations.
 */
#include "ConversionEngine/levels/AudioLevelGains.h"

#include "ConversionEngine/LevelTestSignals.h"
#include "ConversionEngine/levels/IntegratedLoudnessAnalyzer.h"
#include "ConversionEngine/levels/PeakLevelMeter.h"
#include "platform/foundation/Console.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

using ConversionEngine::AudioLevelGains;
using ConversionEngine::IntegratedLoudnessAnalyzer;
using ConversionEngine::PeakLevelMeter;
using platform::foundation::Console;
using namespace LevelTestSignals;

namespace
{

// The float the next test proves equal to 10^(−0.2/20). Clamped samples are compared with it
// exactly.
constexpr float kCeiling = 0.9772372f;

float applied(const AudioLevelGains& gains, float sample)
{
    gains.apply(&sample, 1);
    return sample;
}

IntegratedLoudnessAnalyzer::Result loudnessOf(
    const std::vector<float>& samples, double rate, int channels)
{
    IntegratedLoudnessAnalyzer analyzer(rate, channels);
    // The analyzer counts frames, so the frame count is the sample count divided by the channel
    // count.
    analyzer.addFrames(samples.data(), samples.size() / static_cast<size_t>(channels));
    return analyzer.result();
}

float peakLevelOf(const std::vector<float>& samples)
{
    PeakLevelMeter meter;
    meter.addSamples(samples.data(), samples.size());
    return meter.level().peakLevelDBFS;
}

bool sameBits(float a, float b)
{
    // Compares bit patterns, so NaN equals itself and −0.0 differs from +0.0, neither of which ==
    // can tell.
    return std::memcmp(&a, &b, sizeof a) == 0;
}

} // namespace

TEST(AudioLevelGains, CeilingIsMinusPointTwoDBFS)
{
    // Exact equality: the ceiling is the double result narrowed to float once, so any other
    // rounding path fails here.
    EXPECT_EQ(AudioLevelGains::ceiling, static_cast<float>(std::pow(10.0, -0.2 / 20.0)));
    EXPECT_EQ(AudioLevelGains::ceiling, kCeiling);
}

TEST(AudioLevelGains, PeakGainIsTheDifferenceInDecibelsWithoutLimit)
{
    // A −1 target from a −6 measurement is +5 dB, so 10^(5/20) ≈ 1.7783. The loudness gain stays
    // at 1.
    const auto gains = AudioLevelGains::forPeak(-1.0f, -6.0f);
    EXPECT_NEAR(gains.dbfsGain, 1.7783f, 1e-4f);
    EXPECT_EQ(gains.lufsGain, 1.0f);
    // Peak mode has no 0.98 factor. 0.5 × 1.7783 ≈ 0.8891 passes, while 0.6 × 1.7783 ≈ 1.067 is
    // clamped to the ceiling, for either sign.
    EXPECT_NEAR(applied(gains, 0.5f), 0.8891f, 1e-4f);
    EXPECT_EQ(applied(gains, 0.6f), kCeiling);
    EXPECT_EQ(applied(gains, -0.6f), -kCeiling);

    // +40 dB gives 100 and −6 dB gives 0.50119: the peak gain is not limited in either direction.
    EXPECT_NEAR(AudioLevelGains::gainForPeak(-1.0f, -41.0f), 100.0f, 1e-3f);
    EXPECT_NEAR(AudioLevelGains::gainForPeak(-12.0f, -6.0f), 0.50119f, 1e-5f);
    // Silence measures −240 dBFS: a huge gain, but zero stays zero.
    EXPECT_EQ(applied(AudioLevelGains::forPeak(-1.0f, -240.0f), 0.0f), 0.0f);
}

TEST(AudioLevelGains, LoudnessGainIsLimitedToThirtyDecibelsAndKeepsHeadroom)
{
    struct Case {
        float target;
        float measured;
        float gain;
    };
    const Case cases[] = {
        { -14, -50, 31.6228f }, // +36 dB limited to +30
        { -23, -10, 0.223872f }, // −13 dB
        { -60, -10, 0.0316228f }, // −50 dB limited to −30
        { -14, -44, 31.6228f }, // exactly +30
        { -23, -33, 3.16228f },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.target << " from " << c.measured);
        EXPECT_NEAR(AudioLevelGains::gainForLoudness(c.target, c.measured), c.gain, c.gain * 1e-5f);
    }

    AudioLevelGains gains;
    gains.lufsGain = AudioLevelGains::gainForLoudness(-23.0f, -10.0f);
    // −13 dB is 0.223872, and apply adds the 0.98 headroom: 1.0 × 0.223872 × 0.98 ≈ 0.2194.
    EXPECT_NEAR(applied(gains, 1.0f), 0.2194f, 1e-4f);
    gains.lufsGain = AudioLevelGains::gainForLoudness(-14.0f, -50.0f);
    EXPECT_NEAR(applied(gains, 0.01f), 0.30990f, 1e-4f); // × about 30.99
    // 0.5 × 31.62 × 0.98 ≈ 15.5, far past the ceiling, so it is clamped.
    EXPECT_EQ(applied(gains, 0.5f), kCeiling);
    EXPECT_EQ(applied(gains, -0.5f), -kCeiling);
    // (x·gain)·0.98, rounded twice as written.
    const float x = 0.0123f;
    EXPECT_EQ(applied(gains, x), (x * gains.lufsGain) * 0.98f);
}

TEST(AudioLevelGains, UnityGainsLeaveEverySampleBitForBit)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Values beyond the ceiling, −0.0, NaN and a tiny value must all come back with identical
    // bits.
    const std::vector<float> original = { 1.5f, -2.0f, 0.99f, -0.0f, nan, 1e-30f, 0.25f };
    // Three routes to unity: the defaults, a peak target equal to its measurement, and a loudness
    // target equal to its measurement.
    for (const AudioLevelGains& gains : { AudioLevelGains(), AudioLevelGains::forPeak(-0.2f, -0.2f),
             AudioLevelGains { AudioLevelGains::gainForLoudness(-23, -23), 1.0f } }) {
        EXPECT_FALSE(gains.changesSamples());
        std::vector<float> samples = original;
        gains.apply(samples.data(), samples.size());
        for (size_t i = 0; i < samples.size(); ++i)
            EXPECT_TRUE(sameBits(samples[i], original[i])) << i; // no 0.98, no limit
    }
}

TEST(AudioLevelGains, GainStageCoversEverySampleAndPassesNaN)
{
    // Each mode carries the gain it applies and whether the 0.98 headroom belongs on its path.
    struct Mode {
        const char* name;
        AudioLevelGains gains;
        float gain;
        bool headroom;
    };
    AudioLevelGains peak;
    peak.dbfsGain = 2.0f;
    AudioLevelGains loudness;
    loudness.lufsGain = 3.1f;
    const float infinity = std::numeric_limits<float>::infinity();
    for (const Mode& mode :
        { Mode { "peak", peak, 2.0f, false }, Mode { "loudness", loudness, 3.1f, true } }) {
        for (size_t count : { 1u, 3u, 4u, 15u, 16u, 17u, 37u }) {
            SCOPED_TRACE(testing::Message() << mode.name << ", " << count << " samples");
            std::vector<float> samples(count);
            for (size_t i = 0; i < count; ++i)
                samples[i] = (i % 2 ? -0.01f : 0.3f) * static_cast<float>(i + 1);
            // NaN is placed in the middle of every run. The model skips NaN, so it must come out
            // with its bits intact.
            samples[count / 2] = std::numeric_limits<float>::quiet_NaN();
            // Longer runs also get ±infinity, which must clamp to ±ceiling, and −0.0, which must
            // keep its sign through the multiply and the clamp.
            if (count > 5) {
                samples[1] = infinity;
                samples[2] = -infinity;
                samples[3] = -0.0f;
                samples[4] = kCeiling / mode.gain; // lands on the ceiling or just by it
            }
            // The expected values follow the same float steps apply() is held to: multiply, then
            // ×0.98 if the mode has headroom, then clamp. That is why sameBits can demand an exact
            // match.
            std::vector<float> expected = samples;
            for (float& e : expected) {
                if (std::isnan(e))
                    continue;
                float x = e * mode.gain;
                if (mode.headroom)
                    x = x * 0.98f;
                e = std::clamp(x, -kCeiling, kCeiling);
            }
            mode.gains.apply(samples.data(), samples.size());
            for (size_t i = 0; i < count; ++i)
                EXPECT_TRUE(sameBits(samples[i], expected[i]))
                    << i << ": " << samples[i] << " vs " << expected[i];
        }
    }
}

TEST(AudioLevelGains, NoGatedBlockMeansNoGainAndAWarning)
{
    for (const auto& samples : { sine(48000, 2, 0.3, -20), // shorter than 400 ms
             std::vector<float>(48000 * 2, 0.0f), // silent
             sine(48000, 2, 1.0, -80) }) { // below −70 LUFS
        // Capture collects console lines for its scope. Exactly one line, the fixed warning, must
        // appear, and the gains must stay at unity.
        Console::Capture console;
        const auto gains = AudioLevelGains::forLoudness(-14.0f, loudnessOf(samples, 48000, 2));
        EXPECT_FALSE(gains.changesSamples());
        ASSERT_EQ(console.lines().size(), 1);
        EXPECT_TRUE(console.lines().front().startsWith(QStringLiteral("⚠️ ")));
        EXPECT_EQ(console.lines().front(), AudioLevelGains::noGatedBlocksWarning);
    }

    Console::Capture console;
    const auto gains
        = AudioLevelGains::forLoudness(-14.0f, loudnessOf(sine(48000, 2, 1.0, -60), 48000, 2));
    EXPECT_NEAR(gains.lufsGain, 31.6228f, 1e-3f); // −60 LUFS is measurable: limited to +30 dB
    EXPECT_TRUE(console.lines().isEmpty());
}

// Measure, derive the gain, apply it, measure again: the loudness lands on
// the target less the 0.98 headroom (about 0.18 LU).
TEST(AudioLevelGains, LoudnessNormalisationLandsJustBelowTheTarget)
{
    struct Case {
        double rate;
        int channels;
        std::vector<Segment> segments;
        float target;
    };
    // The second case has a second of silence in the middle, which the gating leaves out of the
    // measurement. The third case is mono at 96 kHz.
    const Case cases[] = {
        { 48000, 2, { tone(3, -33) }, -23.0f },
        { 44100, 2, { tone(2, -16), silence(1), tone(1, -16) }, -23.0f },
        { 96000, 1, { tone(2, -40) }, -24.0f },
        { 48000, 2, { tone(2, -30) }, -14.0f },
    };
    const double headroomLU = 20.0 * std::log10(0.98);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rate << " Hz, target " << c.target);
        std::vector<float> samples = sequence(c.rate, c.channels, c.segments);
        const auto gains
            = AudioLevelGains::forLoudness(c.target, loudnessOf(samples, c.rate, c.channels));
        gains.apply(samples.data(), samples.size());
        // The result must be within 0.02 LU of target plus headroom. The next line pins the
        // headroom itself near −0.18, so a changed factor shows up.
        EXPECT_NEAR(
            loudnessOf(samples, c.rate, c.channels).integratedLUFS, c.target + headroomLU, 0.02);
        EXPECT_NEAR(headroomLU, -0.18, 0.01);
    }
}

TEST(AudioLevelGains, PeakNormalisationLandsOnTheTarget)
{
    std::vector<float> source = sine(48000, 2, 0.5, -20);
    source[1001] = -0.15f; // a lone negative peak, off the sine
    // The targets include −0.2, the ceiling itself. Each re-measured peak must land within 0.01
    // dB.
    for (float target : { -1.0f, -3.0f, -6.0f, -12.0f, -30.0f, -0.2f }) {
        SCOPED_TRACE(target);
        std::vector<float> samples = source;
        AudioLevelGains::forPeak(target, peakLevelOf(samples))
            .apply(samples.data(), samples.size());
        EXPECT_NEAR(peakLevelOf(samples), target, 0.01);
    }
    // A target above the ceiling ends at the ceiling.
    std::vector<float> samples = source;
    AudioLevelGains::forPeak(0.0f, peakLevelOf(samples)).apply(samples.data(), samples.size());
    EXPECT_NEAR(peakLevelOf(samples), -0.2, 0.001);
}

TEST(AudioLevelGains, LoudnessNormalisationNeverExceedsTheCeiling)
{
    std::vector<float> samples = sine(48000, 2, 1.0, -10);
    // Asking 0 LUFS of this tone drives its peaks past the ceiling even after the 0.98 factor, so
    // the clamp must stop the largest magnitude exactly at kCeiling.
    const auto gains = AudioLevelGains::forLoudness(0.0f, loudnessOf(samples, 48000, 2));
    gains.apply(samples.data(), samples.size());
    float peak = 0;
    for (float s : samples)
        peak = std::max(peak, std::fabs(s));
    EXPECT_EQ(peak, kCeiling);
}

TEST(AudioLevelGains, AppliesToTheFloatsOfASampleBuffer)
{
    AudioLevelGains gains;
    gains.dbfsGain = 0.5f;

    // Six bytes: one whole float is scaled, the two bytes after it are left.
    std::vector<uint8_t> bytes(6, 0xAB);
    const float one = 0.5f;
    std::memcpy(bytes.data(), &one, sizeof one);
    // Mono Float32 at 48 kHz. Six bytes hold one whole float and part of a second.
    platform::media::AudioBufferFormat format { 48000, 1, platform::media::SampleFormat::Float32,
        0 };
    auto buffer = platform::media::SampleBuffer::audio(format, bytes, {});
    gains.apply(buffer);
    float scaled;
    std::memcpy(&scaled, buffer.data(), sizeof scaled);
    // A dbfsGain of 0.5 on 0.5 gives exactly 0.25.
    EXPECT_EQ(scaled, 0.25f);
    EXPECT_EQ(buffer.data()[4], 0xAB);
    EXPECT_EQ(buffer.data()[5], 0xAB);

    // A buffer shared with another is copied before it changes.
    const std::vector<float> values = { 0.5f, -0.5f };
    auto original = floatBuffer(values.data(), values.size(), 48000, 2);
    auto shared = original;
    gains.apply(shared);
    float first;
    std::memcpy(&first, original.data(), sizeof first);
    EXPECT_EQ(first, 0.5f);
    std::memcpy(&first, shared.data(), sizeof first);
    EXPECT_EQ(first, 0.25f);

    // Unity gains touch nothing, not even the sharing.
    auto untouched = original;
    AudioLevelGains().apply(untouched);
    EXPECT_EQ(untouched.data(), original.data());

    // Not float audio, too short, or no audio at all: passed unchanged.
    platform::media::AudioBufferFormat int16 { 48000, 1, platform::media::SampleFormat::Int16, 0 };
    // Int16 samples are not float audio, so the bytes stay 0x40.
    auto pcm16 = platform::media::SampleBuffer::audio(int16, std::vector<uint8_t>(8, 0x40), {});
    gains.apply(pcm16);
    EXPECT_EQ(pcm16.data()[0], 0x40);
    // Three bytes in a Float32 buffer hold no whole sample, so nothing is scaled.
    auto tiny = platform::media::SampleBuffer::audio(format, std::vector<uint8_t>(3, 0x40), {});
    gains.apply(tiny);
    EXPECT_EQ(tiny.data()[2], 0x40);
    auto invalid = platform::media::SampleBuffer::invalid();
    // An invalid buffer is passed through and remains invalid.
    gains.apply(invalid);
    EXPECT_FALSE(invalid.isValid());
}
