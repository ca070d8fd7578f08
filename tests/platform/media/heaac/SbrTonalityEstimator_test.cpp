#include "platform/media/heaac/SbrQmfAnalysis.h"
#include "platform/media/heaac/SbrSlotBuffer.h"
#include "platform/media/heaac/SbrTonalityEstimator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <random>

using namespace platform::media::heaac;

namespace
{

constexpr int kRate = 48000;

// 48 kHz at about 24 kb/s: SBR from 5.6 kHz to 15.4 kHz, three noise bands.
SbrFrequencyTables tables()
{
    SbrHeader header;
    header.startFreq = 7;
    header.stopFreq = 8;
    header.freqScale = 2;
    header.noiseBands = 2;
    return *SbrFrequencyTables::derive(kRate, header);
}

// Analyses 0.5 s of `signal(n)` and estimates the frame starting at slot 200.
SbrTonalityEstimate estimateFor(const std::function<double(int)>& signal, bool sinusoids = true)
{
    const SbrFrequencyTables t = tables();
    SbrTonalityEstimator estimator(t, 8.0);
    QmfAnalysis analysis;
    SbrSlotBuffer qmf;
    float samples[64], re[64], im[64];
    for (int slot = 0; slot < 260; ++slot) {
        for (int n = 0; n < 64; ++n)
            samples[n] = static_cast<float>(signal(64 * slot + n));
        analysis.processSlot(samples, re, im);
        qmf.push(re, im);
    }
    estimator.estimate(qmf, 168, sinusoids);
    return estimator.estimate(qmf, 200, sinusoids);
}

double sine(double hz, int n)
{
    return std::sin(2.0 * std::numbers::pi * hz * n / kRate);
}

struct Noise {
    std::vector<double> samples;
    explicit Noise(unsigned seed)
    {
        std::mt19937 rng(seed);
        std::normal_distribution<double> normal(0.0, 0.05);
        for (int i = 0; i < 64 * 260; ++i)
            samples.push_back(normal(rng));
    }
    double operator()(int n) const { return samples[static_cast<size_t>(n)]; }
};

} // namespace

TEST(SbrTonalityEstimator, NoiseOverNoiseNeedsNoHelp)
{
    const Noise noise(1);
    const SbrTonalityEstimate e = estimateFor(noise);
    for (size_t n = 0; n < e.noiseFloor.size(); ++n) {
        EXPECT_EQ(e.invfModes[n], 0) << "noise band " << n;
        EXPECT_LT(e.noiseFloor[n], 0.5) << "noise band " << n;
    }
    for (bool s : e.sinusoids)
        EXPECT_FALSE(s);
}

// Pure harmonics below, noise above: the copy must be whitened, and as
// whitening a pure tone leaves a (weaker) tone, noise is added.
TEST(SbrTonalityEstimator, TonalCopyUnderANoisyHighBandIsWhitenedAndFilledWithNoise)
{
    // Noise limited to the high band: many sinusoids of random frequency and phase.
    std::mt19937 rng(2);
    std::uniform_real_distribution<double> frequency(6000.0, 15500.0);
    std::uniform_real_distribution<double> phase(0.0, 2.0 * std::numbers::pi);
    std::vector<std::pair<double, double>> partials;
    for (int i = 0; i < 500; ++i)
        partials.emplace_back(frequency(rng), phase(rng));
    std::vector<double> high(64 * 260, 0.0);
    for (size_t n = 0; n < high.size(); ++n) {
        for (const auto& [hz, offset] : partials)
            high[n] += 0.004 * std::sin(2.0 * std::numbers::pi * hz * double(n) / kRate + offset);
    }
    const SbrTonalityEstimate e = estimateFor([&](int n) {
        double low = 0.0;
        for (int h = 1; h <= 14; ++h)
            low += 0.05 * sine(400.0 * h + 3.0, n);
        return low + high[static_cast<size_t>(n)];
    });
    for (size_t n = 0; n < e.noiseFloor.size(); ++n) {
        EXPECT_GE(e.invfModes[n], 2) << "noise band " << n;
        EXPECT_GT(e.noiseFloor[n], 0.25) << "noise band " << n;
    }
}

// A high tone over a noisy low band: the copy has no tone to offer, so the
// decoder is asked for a sinusoid in the band that holds it, and only there.
TEST(SbrTonalityEstimator, MissingToneBecomesASinusoid)
{
    const SbrFrequencyTables t = tables();
    const Noise noise(3);
    const double tone = 11100.0;
    const SbrTonalityEstimate e
        = estimateFor([&](int n) { return noise(n) + 0.3 * sine(tone, n); });
    const int toneBand = static_cast<int>(tone / (kRate / 128.0));
    for (int b = 0; b < t.nHigh(); ++b) {
        const bool holdsTone = t.high[static_cast<size_t>(b)] <= toneBand
            && toneBand < t.high[static_cast<size_t>(b + 1)];
        EXPECT_EQ(e.sinusoids[static_cast<size_t>(b)], holdsTone) << "band " << b;
    }
    // Not where the frame cannot use them.
    const SbrTonalityEstimate off
        = estimateFor([&](int n) { return noise(n) + 0.3 * sine(tone, n); }, false);
    for (bool s : off.sinusoids)
        EXPECT_FALSE(s);
}

TEST(SbrTonalityEstimator, SilenceGetsNothing)
{
    const SbrTonalityEstimate e = estimateFor([](int) { return 0.0; });
    for (size_t n = 0; n < e.noiseFloor.size(); ++n) {
        EXPECT_EQ(e.noiseFloor[n], 0.0);
        EXPECT_EQ(e.invfModes[n], 0);
    }
    for (bool s : e.sinusoids)
        EXPECT_FALSE(s);
}
