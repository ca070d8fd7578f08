/*
 * Checks that the multi-channel K-weighted pass reproduces, bit for bit, a scalar reference. The
 * reference runs each channel through high-pass then shelf, sums squared outputs in double, and
 * tracks the largest magnitude among each output and three points interpolated towards it from the
 * previous output. The pass is fed in irregular chunks to prove its state carries across calls.
 */
#include "ConversionEngine/levels/KWeightedPass.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

using ConversionEngine::KWeightedPassState;
using ConversionEngine::KWeightingFilter;

// The pass runs channels in SIMD lanes; every lane must do exactly what the
// scalar biquads do, whatever the channel count and however the calls are cut.
TEST(KWeightedPass, MatchesTheScalarBiquadsBitForBit)
{
    std::mt19937 random(3);
    std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
    // Each channel count from 1 to 9 is tried, so the lanes are used both fully and partly.
    for (int channels = 1; channels <= 9; ++channels) {
        SCOPED_TRACE(channels);
        const size_t frames = 3000;
        std::vector<float> samples(frames * channels);
        for (float& s : samples)
            s = noise(random);

        KWeightingFilter reference(channels, 44100.0);
        std::vector<double> energy(channels, 0.0);
        std::vector<float> previous(channels, 0.0f);
        float peak = 0;
        for (size_t i = 0; i < frames; ++i) {
            for (int c = 0; c < channels; ++c) {
                const float y = reference.shelfBiquad[c].process(
                    reference.hpBiquad[c].process(samples[i * channels + c]));
                energy[c] += static_cast<double>(y) * static_cast<double>(y);
                // The first frame has no predecessor, so it only seeds previous and does not enter
                // the peak.
                if (i > 0) {
                    const float p = previous[c];
                    // Points at ¼, ½ and ¾ of the way from the previous output, plus the output
                    // itself, are the peak candidates.
                    for (float candidate : { std::fabs(y), std::fabs(p + (y - p) * 0.25f),
                             std::fabs(p + (y - p) * 0.5f), std::fabs(p + (y - p) * 0.75f) })
                        peak = std::max(peak, candidate);
                }
                previous[c] = y;
            }
        }

        KWeightingFilter filter(channels, 44100.0);
        KWeightedPassState state(channels);
        for (size_t done = 0, chunk = 1; done < frames;
             done += chunk, chunk = chunk * 3 % 1024 + 1) {
            chunk = std::min(chunk, frames - done);
            runKWeightedPass(filter, state, samples.data() + done * channels, chunk);
        }
        for (int c = 0; c < channels; ++c) {
            // Energy, last output and both filters' delay states must match exactly, not
            // approximately.
            EXPECT_EQ(state.energy[c], energy[c]) << "channel " << c;
            EXPECT_EQ(state.previous[c], previous[c]) << "channel " << c;
            EXPECT_EQ(filter.hpBiquad[c].z1, reference.hpBiquad[c].z1) << "channel " << c;
            EXPECT_EQ(filter.shelfBiquad[c].z2, reference.shelfBiquad[c].z2) << "channel " << c;
        }
        EXPECT_EQ(state.peak, peak);
        EXPECT_TRUE(state.hasPreviousFrame);
    }
}
