/*
 * Designs the two K-weighting biquads for any supported rate. Each stage pre-warps its analogue
 * corner with tan(π·f/fs), applies the bilinear transform, and divides by a0 so that the design
 * carries a normalised denominator. The constructor turns both designs into coefficients once and
 * copies each biquad to every channel. All channels therefore share one set of coefficients, and
 * each copy keeps its own state.
 */
#include "ConversionEngine/levels/KWeightingFilter.h"

#include <cmath>
#include <numbers>

namespace ConversionEngine
{

namespace
{
// Analogue prototypes whose bilinear transform at 48 kHz gives the published
// BS.1770 coefficients to within double rounding.
constexpr double kShelfGainDB = 3.999843853973347;
constexpr double kShelfQ = 0.7071752369554196;
constexpr double kShelfBandExponent = 0.4996667741545416;
constexpr double kHighPassFrequency = 38.13547087602444;
constexpr double kHighPassQ = 0.5003270373238773;

double prewarped(double frequency, double sampleRate)
{
    return std::tan(std::numbers::pi * frequency / sampleRate);
}
} // namespace

Biquad::Design KWeightingFilter::highPassDesign(double sampleRate)
{
    const double K = prewarped(kHighPassFrequency, sampleRate);
    const double a0 = 1.0 + K / kHighPassQ + K * K;
    Biquad::Design d;
    // The numerator 1, −2, 1 is not divided by a0, unlike the denominator, so only the poles
    // depend on the rate.
    d.b0 = 1.0;
    d.b1 = -2.0;
    d.b2 = 1.0;
    d.a1 = 2.0 * (K * K - 1.0) / a0;
    d.a2 = (1.0 - K / kHighPassQ + K * K) / a0;
    return d;
}

Biquad::Design KWeightingFilter::shelfDesign(double sampleRate)
{
    const double K = prewarped(shelfFrequency, sampleRate);
    // Vh is the shelf's linear high-frequency gain, about 1.585 for the near-4 dB gain. Vb, close
    // to the square root of Vh, sets the numerator's middle term, which shapes the transition
    // band.
    const double Vh = std::pow(10.0, kShelfGainDB / 20.0);
    const double Vb = std::pow(Vh, kShelfBandExponent);
    const double a0 = 1.0 + K / kShelfQ + K * K;
    Biquad::Design d;
    d.b0 = (Vh + Vb * K / kShelfQ + K * K) / a0;
    d.b1 = 2.0 * (K * K - Vh) / a0;
    d.b2 = (Vh - Vb * K / kShelfQ + K * K) / a0;
    d.a1 = 2.0 * (K * K - 1.0) / a0;
    d.a2 = (1.0 - K / kShelfQ + K * K) / a0;
    return d;
}

bool KWeightingFilter::supportsSampleRate(double sampleRate)
{
    // The pre-warp needs the shelf corner below Nyquist: at fs/2, π·f/fs reaches π/2, where tan
    // diverges. The high-pass corner is lower, so it is covered too.
    return std::isfinite(sampleRate) && sampleRate > 2.0 * shelfFrequency;
}

KWeightingFilter::KWeightingFilter(int channels, double sampleRate)
{
    Biquad hp;
    hp.coeffs = Biquad::Coefficients::from(highPassDesign(sampleRate));
    Biquad shelf;
    shelf.coeffs = Biquad::Coefficients::from(shelfDesign(sampleRate));
    hpBiquad.assign(static_cast<size_t>(channels), hp);
    shelfBiquad.assign(static_cast<size_t>(channels), shelf);
}

} // namespace ConversionEngine
