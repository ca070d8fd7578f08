/*
 * Checks PeakLevelMeter, which keeps the largest sample magnitude over all its addSamples calls
 * and reports it through level() as a linear peak and in dBFS. Silence reads -240 dBFS, and a NaN
 * or infinity makes level() fail with a reason mentioning "not finite". The static measure() pulls
 * buffers from a callback until it returns nullopt and passes over invalid buffers. It fails on an
 * Int16 buffer.
 */
#include "ConversionEngine/levels/PeakLevelMeter.h"

#include "ConversionEngine/LevelTestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using ConversionEngine::PeakLevelMeter;
using namespace LevelTestSignals;

TEST(PeakLevelMeter, FindsTheLargestMagnitudeWhereverItLies)
{
    // Every length up to a few vector groups, the loudest sample (negative)
    // at every position: the grouped loop and the remainder must both see it.
    for (size_t count = 1; count <= 40; ++count) {
        // 40 lengths times every position gives 820 meters, so each length ending inside or past a
        // group is tried with the peak at its start, middle and tail.
        for (size_t at = 0; at < count; ++at) {
            std::vector<float> samples(count, 0.25f);
            samples[at] = -0.75f;
            PeakLevelMeter meter;
            meter.addSamples(samples.data(), samples.size());
            // The absolute value is compared exactly: with 0.25 everywhere and -0.75 at one place,
            // the reported peak must be 0.75, not 0.25.
            ASSERT_EQ(meter.level().linearPeak, 0.75f) << count << " samples, peak at " << at;
        }
    }

    PeakLevelMeter meter;
    const std::vector<float> half(100, 0.5f);
    meter.addSamples(half.data(), half.size());
    const std::vector<float> quieter(1000, -0.1f);
    meter.addSamples(quieter.data(), quieter.size()); // a later, quieter call keeps the peak
    EXPECT_EQ(meter.level().linearPeak, 0.5f);
    // 20·log10(0.5) ≈ -6.0206, so the dBFS value is derived from the kept peak and not from the
    // last call's 0.1.
    EXPECT_NEAR(meter.level().peakLevelDBFS, -6.0206f, 1e-4f);
}

TEST(PeakLevelMeter, SilenceMeasuresMinus240)
{
    PeakLevelMeter meter;
    // A meter that has seen no samples already reports the silence floor.
    EXPECT_FLOAT_EQ(meter.level().peakLevelDBFS, -240.0f);
    const std::vector<float> zeros(1000, 0.0f);
    meter.addSamples(zeros.data(), zeros.size());
    EXPECT_EQ(meter.level().linearPeak, 0.0f);
    EXPECT_FLOAT_EQ(meter.level().peakLevelDBFS, -240.0f);
}

TEST(PeakLevelMeter, FailsOnSamplesThatAreNotFinite)
{
    const float values[] = { std::numeric_limits<float>::quiet_NaN(),
        std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity() };
    for (float value : values) {
        for (size_t at : { 0u, 17u, 33u }) { // in a group and in the remainder
            SCOPED_TRACE(testing::Message() << value << " at " << at);
            std::vector<float> samples(35, 0.5f);
            samples[at] = value;
            PeakLevelMeter meter;
            meter.addSamples(samples.data(), samples.size());
            // addSamples is not expected to fail; the failure only shows when level() is read, and
            // conversionFailureReason returns its message.
            const auto reason = conversionFailureReason([&] { meter.level(); });
            ASSERT_TRUE(reason.has_value());
            EXPECT_TRUE(reason->contains(QStringLiteral("not finite")));
        }
    }
}

TEST(PeakLevelMeter, MeasuresATrackBufferByBuffer)
{
    std::vector<float> samples = sine(44100, 2, 0.5, -6);
    // The sine at -6 dB stays near 0.5, so this lone sample is the loudest; it is channel 1 of a
    // frame well inside the track.
    samples[12345] = -0.9f;
    auto inner = bufferSource(samples, 44100, 2, 500);
    int call = 0;
    const auto level
        = PeakLevelMeter::measure([&]() -> std::optional<platform::media::SampleBuffer> {
              // Every fourth call returns an invalid buffer without calling inner(), so no real
              // buffer is lost; the 0.9 peak shows that measure skips invalid buffers and keeps
              // reading.
              if (++call % 4 == 0)
                  return platform::media::SampleBuffer::invalid();
              return inner();
          });
    EXPECT_EQ(level.linearPeak, 0.9f);

    // A source that ends at once measures as silence.
    EXPECT_FLOAT_EQ(PeakLevelMeter::measure([] { return std::nullopt; }).peakLevelDBFS, -240.0f);

    EXPECT_TRUE(conversionFailureReason([] {
        PeakLevelMeter::measure(
            [sent = false]() mutable -> std::optional<platform::media::SampleBuffer> {
                // std::exchange returns the old flag, so the first call sends one Int16 buffer and
                // the second ends the source.
                if (std::exchange(sent, true))
                    return std::nullopt;
                platform::media::AudioBufferFormat format { 48000, 2,
                    platform::media::SampleFormat::Int16, 0 };
                return platform::media::SampleBuffer::audio(
                    format, std::vector<uint8_t>(64, 0x7f), {});
            });
    }));
}
