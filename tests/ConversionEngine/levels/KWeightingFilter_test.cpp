/*
 * Verifies the K-weighting biquad designs by evaluating their frequency response on the unit
 * circle rather than by filtering signals. The high-pass and shelf designs are multiplied as a
 * cascade and turned into gain in dB. That gain is checked at 48 kHz against fixed coefficients
 * and at many rates against the expected curve. The file also checks which sample rates the filter
 * accepts and that each channel keeps separate state.
 */
#include "ConversionEngine/levels/KWeightingFilter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>

using ConversionEngine::Biquad;
using ConversionEngine::KWeightingFilter;

namespace
{

std::complex<double> response(const Biquad::Design& d, double frequency, double sampleRate)
{
    // z1 is e^(−jω) with ω = 2πf/fs; at 997 Hz and 48 kHz that is about 0.1305 rad of phase per
    // sample.
    const std::complex<double> z1
        = std::polar(1.0, -2.0 * std::numbers::pi * frequency / sampleRate);
    const std::complex<double> z2 = z1 * z1;
    // The biquad transfer function with a0 normalised to 1.
    return (d.b0 + d.b1 * z1 + d.b2 * z2) / (1.0 + d.a1 * z1 + d.a2 * z2);
}

double kWeightingGainDB(double frequency, double sampleRate)
{
    const auto h = response(KWeightingFilter::highPassDesign(sampleRate), frequency, sampleRate)
        * response(KWeightingFilter::shelfDesign(sampleRate), frequency, sampleRate);
    // The cascade's gain is the magnitude of the product of both responses, in decibels.
    return 20.0 * std::log10(std::abs(h));
}

} // namespace

TEST(KWeightingFilter, At48kHzEqualsThePublishedCoefficients)
{
    const Biquad::Design shelf = KWeightingFilter::shelfDesign(48000.0);
    EXPECT_NEAR(shelf.b0, 1.53512485958697, 1e-9);
    EXPECT_NEAR(shelf.b1, -2.69169618940638, 1e-9);
    EXPECT_NEAR(shelf.b2, 1.19839281085285, 1e-9);
    EXPECT_NEAR(shelf.a1, -1.69065929318241, 1e-9);
    EXPECT_NEAR(shelf.a2, 0.73248077421585, 1e-9);

    const Biquad::Design highPass = KWeightingFilter::highPassDesign(48000.0);
    // The high-pass numerator is exactly 1, −2, 1 at any rate, so it is compared without
    // tolerance.
    EXPECT_EQ(highPass.b0, 1.0);
    EXPECT_EQ(highPass.b1, -2.0);
    EXPECT_EQ(highPass.b2, 1.0);
    EXPECT_NEAR(highPass.a1, -1.99004745483398, 1e-9);
    EXPECT_NEAR(highPass.a2, 0.99007225036621, 1e-9);
}

// The −0.691 offset of the loudness formula cancels the weighting's gain at
// 997 Hz; a design that misses it shifts every reading by the difference.
TEST(KWeightingFilter, GainAt997HzCancelsTheLoudnessOffsetAtEveryRate)
{
    for (double rate : { 22050.0, 32000.0, 44100.0, 48000.0, 88200.0, 96000.0, 192000.0 }) {
        SCOPED_TRACE(rate);
        // Other rates get 0.03 dB of leeway; 48 kHz, checked after the loop, must be within 0.001
        // dB.
        EXPECT_NEAR(kWeightingGainDB(997.0, rate), 0.691, 0.03);
        // The shape: −13.3 dB at 20 Hz, +4 dB in the treble.
        EXPECT_NEAR(kWeightingGainDB(20.0, rate), -13.27, 0.05);
        EXPECT_NEAR(kWeightingGainDB(10000.0, rate), 4.04, 0.06);
    }
    EXPECT_NEAR(kWeightingGainDB(997.0, 48000.0), 0.691, 0.001);
}

TEST(KWeightingFilter, SupportsOnlyRatesAboveTwiceTheShelfFrequency)
{
    // 8 kHz is accepted and 3 kHz refused; zero, negative, NaN and infinite rates are refused too.
    EXPECT_TRUE(KWeightingFilter::supportsSampleRate(8000.0));
    EXPECT_TRUE(KWeightingFilter::supportsSampleRate(384000.0));
    EXPECT_FALSE(KWeightingFilter::supportsSampleRate(0.0));
    EXPECT_FALSE(KWeightingFilter::supportsSampleRate(-48000.0));
    EXPECT_FALSE(KWeightingFilter::supportsSampleRate(3000.0));
    EXPECT_FALSE(KWeightingFilter::supportsSampleRate(std::nan("")));
    EXPECT_FALSE(KWeightingFilter::supportsSampleRate(INFINITY));
}

TEST(KWeightingFilter, GivesEveryChannelItsOwnStateWithTheRatesCoefficients)
{
    KWeightingFilter filter(3, 44100.0);
    ASSERT_EQ(filter.channels(), 3);
    ASSERT_EQ(filter.shelfBiquad.size(), 3u);
    // Coefficients::from converts a design into the form each channel's biquad stores.
    const auto expected = Biquad::Coefficients::from(KWeightingFilter::shelfDesign(44100.0));
    EXPECT_EQ(filter.shelfBiquad[2].coeffs.a1, expected.a1);
    // Feeding channel 0 moves only its own delay state; channel 1 stays at zero.
    filter.hpBiquad[0].process(1.0f);
    EXPECT_NE(filter.hpBiquad[0].z1, 0.0f);
    EXPECT_EQ(filter.hpBiquad[1].z1, 0.0f);
}
