/*
 * Tests the 64-band QMF analysis and synthesis filter banks on seeded white noise and on a pure
 * tone. Analysis output is compared, slot by slot, with a direct double-precision evaluation of
 * its defining sum. An analysis-then-synthesis round trip must reproduce the input after the fixed
 * delay. Band energies must sit at the expected scale, and a centred sine must stay in its own
 * band. Each filter object keeps history across processSlot calls, so slots are fed consecutively,
 * 64 samples at a time.
 */
#include "platform/media/heaac/SbrQmfAnalysis.h"
#include "platform/media/heaac/SbrQmfSynthesis.h"
#include "platform/media/heaac/SbrQmfWindow.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <random>
#include <vector>

using namespace platform::media::heaac;

namespace
{

// The generator is a seeded Mersenne Twister, so each seed gives the same uniform samples in
// −amplitude…amplitude on every run.
std::vector<float> whiteNoise(int count, float amplitude, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> uniform(-amplitude, amplitude);
    std::vector<float> out(static_cast<size_t>(count));
    for (float& s : out)
        s = uniform(rng);
    return out;
}

} // namespace

// The fast analysis computes exactly the defining sum.
TEST(SbrQmf, AnalysisMatchesItsDefinition)
{
    const std::vector<float> input = whiteNoise(64 * 20, 1.0f, 1);
    QmfAnalysis analysis;
    float re[64];
    float im[64];
    for (int slot = 0; slot < 20; ++slot) {
        analysis.processSlot(input.data() + 64 * slot, re, im);
        // From slot 12 on, the 640-sample window (ten slots) lies wholly over real input; at slot
        // 12 its newest sample is index 831 and its oldest is index 192.
        if (slot < 12)
            continue;
        // x[n]: newest sample first.
        const int newest = 64 * slot + 63;
        std::vector<double> u(128, 0.0);
        for (int n = 0; n < 640; ++n) {
            const int index = newest - n;
            const double x = index >= 0 ? input[static_cast<size_t>(index)] : 0.0;
            // Folds the windowed history into 128 values by n mod 128, so n = 130 adds into u[2];
            // indices before the start of the input count as zero.
            u[static_cast<size_t>(n % 128)] += x * kSbrQmfWindow[n];
        }
        for (int k = 0; k < 64; ++k) {
            std::complex<double> sum;
            for (int n = 0; n < 128; ++n) {
                // Band k uses the complex modulation exp(iπ(k + 0.5)(2n − 1)/128), evaluated in
                // double so that the 1e-4 tolerance only has to cover the float path's rounding.
                sum += u[static_cast<size_t>(n)]
                    * std::polar(1.0, std::numbers::pi * (k + 0.5) * (2 * n - 1) / 128.0);
            }
            EXPECT_NEAR(re[k], sum.real(), 1e-4) << "slot " << slot << " band " << k;
            EXPECT_NEAR(im[k], sum.imag(), 1e-4) << "slot " << slot << " band " << k;
        }
    }
}

// Analysis then synthesis gives the input back, delayed by 577 samples.
TEST(SbrQmf, RoundTripReconstructsTheDelayedInput)
{
    const int slotCount = 100;
    const std::vector<float> input = whiteNoise(64 * slotCount, 0.5f, 2);
    QmfAnalysis analysis;
    QmfSynthesis synthesis;
    std::vector<float> output(input.size());
    float re[64];
    float im[64];
    for (int slot = 0; slot < slotCount; ++slot) {
        analysis.processSlot(input.data() + 64 * slot, re, im);
        synthesis.processSlot(re, im, output.data() + 64 * slot);
    }
    double error = 0.0;
    double power = 0.0;
    // Starting at sample 2000 leaves out the start, where the output still reflects the filters'
    // zeroed history rather than the input.
    for (size_t i = 2000; i < output.size(); ++i) {
        const double d = output[i] - input[i - QmfSynthesis::kRoundTripDelay];
        error += d * d;
        power += double(input[i - QmfSynthesis::kRoundTripDelay]) * input[i - 577];
    }
    // The error-to-signal ratio must be below −50 dB, which means the error power is under 1e-5 of
    // the signal power.
    EXPECT_LT(10.0 * std::log10(error / power), -50.0);
}

// White noise of variance σ² has a mean |X|² of 64·σ² in every band: the
// scale in which the decoder reads envelope energies (4096 × the power in
// one band's share of the spectrum).
TEST(SbrQmf, BandEnergiesUseTheDecoderScale)
{
    const int slotCount = 2000;
    const std::vector<float> input = whiteNoise(64 * slotCount, 1.0f, 3);
    // Uniform noise on −a…a has variance a²/3, which is 1/3 here.
    const double variance = 1.0 / 3.0;
    QmfAnalysis analysis;
    std::vector<double> energy(64, 0.0);
    float re[64];
    float im[64];
    for (int slot = 0; slot < slotCount; ++slot) {
        analysis.processSlot(input.data() + 64 * slot, re, im);
        for (int k = 0; k < 64; ++k)
            energy[static_cast<size_t>(k)] += double(re[k]) * re[k] + double(im[k]) * im[k];
    }
    double total = 0.0;
    for (int k = 0; k < 64; ++k) {
        // A ratio of 1 is 0 dB. Each band may stray ±0.5 dB (about 12 %) from 64·σ² through
        // sampling noise, while the mean over all 64 bands must hold to within 0.05 dB.
        const double ratio = energy[static_cast<size_t>(k)] / slotCount / (64.0 * variance);
        EXPECT_NEAR(10.0 * std::log10(ratio), 0.0, 0.5) << "band " << k;
        total += ratio / 64.0;
    }
    EXPECT_NEAR(10.0 * std::log10(total), 0.0, 0.05);

    // A sine lands in the band that holds its frequency.
    QmfAnalysis toneAnalysis;
    // Band k spans k/128…(k + 1)/128 cycles per sample, so 20.5/128 ≈ 0.160 is the centre of band
    // 20.
    const double frequency = (20 + 0.5) / 128.0; // centre of band 20, in cycles per sample
    std::vector<double> toneEnergy(64, 0.0);
    std::vector<float> tone(64);
    for (int slot = 0; slot < 50; ++slot) {
        for (int n = 0; n < 64; ++n)
            tone[static_cast<size_t>(n)] = static_cast<float>(
                std::sin(2.0 * std::numbers::pi * frequency * (64 * slot + n)));
        toneAnalysis.processSlot(tone.data(), re, im);
        // Energy is summed only from slot 10 on, by which point the 640-sample window holds
        // nothing but tone.
        if (slot >= 10) {
            for (int k = 0; k < 64; ++k)
                toneEnergy[static_cast<size_t>(k)] += double(re[k]) * re[k] + double(im[k]) * im[k];
        }
    }
    for (int k = 0; k < 64; ++k) {
        if (k != 20) {
            // Every band other than 20 must stay at least 40 dB below band 20.
            EXPECT_LT(toneEnergy[static_cast<size_t>(k)], 1e-4 * toneEnergy[20]) << "band " << k;
        }
    }
}
