#pragma once

#include "ConversionEngine/levels/KWeightingFilter.h"

#include <cstddef>
#include <vector>

namespace ConversionEngine
{

// What the loudness measurement keeps of the K-weighted signal between calls:
// per channel the energy of the sub-block being filled and the last filtered
// sample (for the interpolated peak), and the peak so far.
struct KWeightedPassState {
    explicit KWeightedPassState(int channels)
        : energy(static_cast<size_t>(channels), 0.0)
        , previous(static_cast<size_t>(channels), 0.0f)
    {
    }

    std::vector<double> energy;
    std::vector<float> previous;
    bool hasPreviousFrame = false;
    float peak = 0;
};

// One pass over `frames` interleaved frames: runs every channel through its
// high-pass and shelf biquads, adds each filtered sample's square (in double)
// to its channel's energy, and raises the peak by the sample's magnitude and
// three points interpolated between it and its predecessor (a NaN candidate
// never wins). Channels are processed four at a time in SIMD lanes; each lane
// does exactly the scalar arithmetic of Biquad::process.
void runKWeightedPass(
    KWeightingFilter& filter, KWeightedPassState& state, const float* interleaved, size_t frames);

} // namespace ConversionEngine
