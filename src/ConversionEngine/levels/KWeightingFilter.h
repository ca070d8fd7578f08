#pragma once

#include "ConversionEngine/levels/Biquad.h"

#include <vector>

namespace ConversionEngine
{

// The K-weighting of ITU-R BS.1770: a high-pass (the "RLB" stage) followed by
// a +4 dB high shelf, one pair of biquads per channel. The coefficients are
// designed for the stream's own sample rate by the bilinear transform with
// pre-warping, from analogue prototypes chosen so that at 48 kHz they equal
// the coefficient sets published in the standard.
class KWeightingFilter
{
public:
    // The shelf's corner frequency; the design needs it below the Nyquist frequency.
    static constexpr double shelfFrequency = 1681.974450955533;

    static Biquad::Design highPassDesign(double sampleRate);
    static Biquad::Design shelfDesign(double sampleRate);
    // True when both stages can be designed for `sampleRate` (finite, above
    // twice the shelf frequency).
    static bool supportsSampleRate(double sampleRate);

    KWeightingFilter(int channels, double sampleRate);

    int channels() const { return static_cast<int>(hpBiquad.size()); }

    // Per channel, each with its own state; all entries of a list share one
    // set of coefficients.
    std::vector<Biquad> hpBiquad;
    std::vector<Biquad> shelfBiquad;
};

} // namespace ConversionEngine
