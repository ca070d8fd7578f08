// Parametric stereo as a listener hears it: FFmpeg's decoder spreads the mono
// core back over two channels with the levels and correlations we measured.
#include "HeAacTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace platform::media;
using namespace heaac_test;

namespace
{

struct StereoResult {
    double levelDifferenceIn; // dB, left minus right
    double levelDifferenceOut;
    double correlationIn;
    double correlationOut;
};

StereoResult codeStereo(std::vector<float> input, int rate = 48000, int kbps = 24)
{
    const Encoded encoded = encode({ rate, 2, kbps * 1000, true }, input);
    const Decoded decoded = decode(encoded);
    EXPECT_EQ(decoded.errors, 0);
    EXPECT_EQ(decoded.channels, 2);
    const int frames = static_cast<int>(input.size() / 2);
    const int skip = 4096;
    const auto inL = channel(input, 2, 0, skip, frames - 2 * skip);
    const auto inR = channel(input, 2, 1, skip, frames - 2 * skip);
    const auto outL = channel(decoded.samples, 2, 0, skip + encoded.priming, frames - 2 * skip);
    const auto outR = channel(decoded.samples, 2, 1, skip + encoded.priming, frames - 2 * skip);
    return { rmsDb(inL) - rmsDb(inR), rmsDb(outL) - rmsDb(outR), correlation(inL, inR),
        correlation(outL, outR) };
}

// Left = a, right = b·gain: two pink noises mixed with `shared` in common.
std::vector<float> pair(double seconds, float rightGain, float shared, unsigned seed)
{
    const std::vector<float> a = pinkNoise(48000, 1, seconds, 0.1f, seed);
    const std::vector<float> b = pinkNoise(48000, 1, seconds, 0.1f, seed + 100);
    std::vector<float> out;
    for (size_t i = 0; i < a.size(); ++i) {
        out.push_back(a[i]);
        out.push_back(rightGain * (shared * a[i] + (1.0f - shared) * b[i]));
    }
    return out;
}

} // namespace

TEST(PsEncoder, PannedSignalsStayWhereTheyWere)
{
    // Left only (the level grid ends at 25 dB), 14 dB to the left (a grid
    // value), and the mirror image.
    const StereoResult left = codeStereo(pair(2.0, 0.0f, 1.0f, 1));
    EXPECT_GT(left.levelDifferenceOut, 20.0);
    const float minus14dB = static_cast<float>(std::pow(10.0, -14.0 / 20.0));
    const StereoResult leftish = codeStereo(pair(2.0, minus14dB, 1.0f, 2));
    EXPECT_NEAR(leftish.levelDifferenceOut, 14.0, 1.0);
    EXPECT_GT(leftish.correlationOut, 0.95);

    std::vector<float> mirrored = pair(2.0, minus14dB, 1.0f, 2);
    for (size_t i = 0; i < mirrored.size(); i += 2)
        std::swap(mirrored[i], mirrored[i + 1]);
    const StereoResult right = codeStereo(mirrored);
    EXPECT_NEAR(right.levelDifferenceOut, -14.0, 1.0);
}

TEST(PsEncoder, CentredSignalStaysCentredAndCorrelated)
{
    const StereoResult centre = codeStereo(pair(2.0, 1.0f, 1.0f, 3));
    EXPECT_NEAR(centre.levelDifferenceOut, 0.0, 0.5);
    EXPECT_GT(centre.correlationOut, 0.98);
}

// Two unrelated noises come out as two unrelated-sounding channels of equal
// level (the decoder's decorrelator leaves some correlation in narrow low
// bands), and partly shared ones keep an intermediate correlation.
TEST(PsEncoder, DecorrelatedPairStaysDecorrelated)
{
    const StereoResult apart = codeStereo(pair(2.0, 1.0f, 0.0f, 4));
    EXPECT_LT(std::abs(apart.correlationIn), 0.1);
    EXPECT_LT(std::abs(apart.correlationOut), 0.4);
    EXPECT_NEAR(apart.levelDifferenceOut, 0.0, 1.0);

    const StereoResult halfway = codeStereo(pair(2.0, 1.0f, 0.5f, 5));
    EXPECT_GT(halfway.correlationOut, apart.correlationOut + 0.2);
    EXPECT_LT(halfway.correlationOut, 0.95);
}
