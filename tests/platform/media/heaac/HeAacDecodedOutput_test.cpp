// The encoder's streams decoded by FFmpeg's AAC decoder, as a player would.
#include "HeAacTestSupport.h"

#include "platform/media/heaac/HeAacStreamPlan.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>

using namespace platform::media;
using namespace heaac_test;

namespace
{

struct Layout {
    int rate;
    int channels;
    bool ps;
    int kbps;
};

std::string describe(const Layout& l)
{
    return std::to_string(l.rate) + " Hz, " + std::to_string(l.channels) + " ch, "
        + (l.ps ? "v2, " : "v1, ") + std::to_string(l.kbps) + " kb/s";
}

// The SBR range in Hz: from the crossover to the top of the last band.
std::pair<double, double> sbrRange(const Layout& l)
{
    const auto plan
        = heaac::HeAacStreamPlan::make(l.rate, l.channels, l.kbps * 1000, l.ps, nullptr);
    return { plan->tables.kx * l.rate / 128.0,
        (plan->tables.kx + plan->tables.m) * l.rate / 128.0 };
}

double db(double ratio)
{
    return 10.0 * std::log10(ratio);
}

// Compares decoded and input third-octave bands of every channel: bands fully
// below the crossover within `lowTolerance` dB, bands fully inside the SBR
// range within `highTolerance` dB. Bands more than `dynamic` dB below the
// loudest input band are not compared (for tone signals).
void expectSpectrumFollows(const Layout& layout, const std::vector<float>& input,
    double lowTolerance, double highTolerance, double dynamic)
{
    const Encoded encoded
        = encode({ layout.rate, layout.channels, layout.kbps * 1000, layout.ps }, input);
    const Decoded decoded = decode(encoded);
    ASSERT_EQ(decoded.errors, 0);
    const auto [crossover, stop] = sbrRange(layout);
    const int frames = static_cast<int>(input.size()) / layout.channels;
    const int skip = 4096; // let the encoder settle
    for (int c = 0; c < decoded.channels; ++c) {
        const std::vector<float> in = channel(
            input, layout.channels, std::min(c, layout.channels - 1), skip, frames - 2 * skip);
        const std::vector<float> out = channel(
            decoded.samples, decoded.channels, c, skip + encoded.priming, frames - 2 * skip);
        const std::vector<Band> bandsIn = thirdOctaveBands(in, layout.rate);
        const std::vector<Band> bandsOut = thirdOctaveBands(out, layout.rate);
        double loudest = 0.0;
        for (const Band& b : bandsIn)
            loudest = std::max(loudest, b.power);
        int compared = 0;
        for (size_t i = 0; i < bandsIn.size(); ++i) {
            const Band& b = bandsIn[i];
            if (b.power < loudest * std::pow(10.0, -dynamic / 10.0))
                continue;
            const double difference = db(bandsOut[i].power / b.power);
            if (b.high <= crossover) {
                EXPECT_NEAR(difference, 0.0, lowTolerance)
                    << describe(layout) << " channel " << c << ", " << b.low << "–" << b.high
                    << " Hz";
                ++compared;
            } else if (b.low >= crossover && b.high <= stop) {
                EXPECT_NEAR(difference, 0.0, highTolerance)
                    << describe(layout) << " channel " << c << ", " << b.low << "–" << b.high
                    << " Hz";
                ++compared;
            }
        }
        EXPECT_GE(compared, 5) << describe(layout);
    }
}

} // namespace

// FFmpeg decodes every packet, reports the HE-AAC profile, the output rate
// and the channels asked for (two for v2; one for mono v1, which the
// AudioSpecificConfig marks as carrying no parametric stereo).
TEST(HeAacDecodedOutput, DecodesAsHeAacWithTheLayoutAskedFor)
{
    const std::vector<Layout> layouts {
        { 44100, 1, false, 24 },
        { 44100, 2, false, 32 },
        { 48000, 1, false, 48 },
        { 48000, 2, false, 64 },
        { 48000, 2, true, 24 },
        { 44100, 2, true, 32 },
        { 96000, 2, false, 128 },
        { 96000, 1, false, 64 },
        { 32000, 2, false, 48 },
        { 24000, 1, false, 32 },
        { 22050, 2, true, 24 },
        { 16000, 1, false, 24 },
        { 64000, 2, false, 96 },
        { 88200, 1, false, 64 },
        { 32000, 2, true, 16 },
    };
    for (const Layout& l : layouts) {
        SCOPED_TRACE(describe(l));
        const std::vector<float> input = pinkNoise(l.rate, l.channels, 0.5, 0.1f, 1);
        const Encoded encoded = encode({ l.rate, l.channels, l.kbps * 1000, l.ps }, input);
        ASSERT_FALSE(encoded.packets.empty());
        const Decoded decoded = decode(encoded);
        EXPECT_EQ(decoded.errors, 0);
        EXPECT_EQ(decoded.profile, l.ps ? FF_PROFILE_AAC_HE_V2 : FF_PROFILE_AAC_HE);
        EXPECT_EQ(decoded.sampleRate, l.rate);
        EXPECT_EQ(decoded.channels, l.ps ? 2 : l.channels);
        EXPECT_EQ(decoded.frames(), static_cast<int>(encoded.packets.size()) * 2048);
    }
}

// Every bit rate the menus offer gives a stream FFmpeg decodes.
TEST(HeAacDecodedOutput, EveryOfferedBitRateDecodes)
{
    for (int rate : { 44100, 48000 }) {
        for (bool ps : { false, true }) {
            const std::vector<int> offered = ps
                ? std::vector<int> { 16, 24, 32, 48, 64, 128, 192 }
                : std::vector<int> { 24, 32, 48, 64, 128, 192, 256 };
            for (int kbps : offered) {
                for (int channels : { 1, 2 }) {
                    if (ps && channels == 1)
                        continue;
                    const Layout l { rate, channels, ps, kbps };
                    SCOPED_TRACE(describe(l));
                    const std::vector<float> input = pinkNoise(rate, channels, 0.2, 0.2f, 2);
                    const Decoded decoded
                        = decode(encode({ rate, channels, kbps * 1000, ps }, input));
                    EXPECT_EQ(decoded.errors, 0);
                    EXPECT_GT(decoded.frames(), 0);
                }
            }
        }
    }
}

// On 30 s of pink noise (6 s in sanitizer builds) the stream's bit rate is
// within 10 % of the rate asked for.
TEST(HeAacDecodedOutput, BitRateMatchesTheTarget)
{
    const std::vector<Layout> layouts { { 48000, 2, true, 24 }, { 44100, 2, false, 64 },
        { 48000, 1, false, 32 } };
    for (const Layout& l : layouts) {
        SCOPED_TRACE(describe(l));
        const double seconds = underSanitizer() ? 6.0 : 30.0;
        const std::vector<float> input = pinkNoise(l.rate, l.channels, seconds, 0.1f, 8);
        const Encoded encoded = encode({ l.rate, l.channels, l.kbps * 1000, l.ps }, input);
        size_t bytes = 0;
        for (const HeAacPacket& p : encoded.packets)
            bytes += p.data.size();
        const double codedSeconds = encoded.packets.size() * 2048.0 / l.rate;
        const double bitRate = bytes * 8.0 / codedSeconds;
        EXPECT_NEAR(bitRate / (l.kbps * 1000.0), 1.0, 0.10) << bitRate;
    }
}

TEST(HeAacDecodedOutput, PinkNoiseKeepsItsSpectrum)
{
    const std::vector<Layout> layouts { { 48000, 1, false, 48 }, { 44100, 2, false, 64 },
        { 48000, 2, false, 96 } };
    for (const Layout& l : layouts)
        expectSpectrumFollows(l, pinkNoise(l.rate, l.channels, 3.0, 0.1f, 21), 1.0, 3.0, 200.0);
}

TEST(HeAacDecodedOutput, MultiToneKeepsItsSpectrum)
{
    // Tones near third-octave centres, in the core band and in the SBR range.
    const std::vector<double> tones { 250, 630, 1600, 3150, 6300, 8000, 10000, 12500, 16000 };
    const std::vector<Layout> layouts { { 48000, 1, false, 48 }, { 44100, 2, false, 64 } };
    for (const Layout& l : layouts)
        expectSpectrumFollows(l, multiTone(l.rate, l.channels, 3.0, tones, 0.05f), 1.0, 3.0, 30.0);
}

// A pair coded as level and balance keeps each channel's high band. (The
// core's own stereo coding adds about 1 dB of noise to the quieter channel
// at this rate, hence the wider low-band tolerance.)
TEST(HeAacDecodedOutput, CoupledPairKeepsEachChannelsSpectrum)
{
    const Layout l { 48000, 2, false, 48 };
    std::vector<float> input = pinkNoise(l.rate, 2, 3.0, 0.1f, 23);
    for (size_t i = 0; i < input.size(); i += 2)
        input[i + 1] = 0.4f * input[i];
    expectSpectrumFollows(l, input, 2.0, 3.0, 200.0);
}

// HE-AAC v2 on a centred signal: both channels follow the input.
TEST(HeAacDecodedOutput, ParametricStereoKeepsTheSpectrumOfACentredSignal)
{
    const Layout l { 48000, 2, true, 48 };
    std::vector<float> input = pinkNoise(l.rate, 2, 3.0, 0.1f, 22);
    for (size_t i = 0; i < input.size(); i += 2)
        input[i + 1] = input[i];
    expectSpectrumFollows(l, input, 1.0, 3.0, 200.0);
}

TEST(HeAacDecodedOutput, SilenceStaysSilent)
{
    for (const Layout& l : { Layout { 48000, 2, false, 64 }, Layout { 44100, 1, false, 32 },
             Layout { 48000, 2, true, 24 } }) {
        SCOPED_TRACE(describe(l));
        const std::vector<float> input(static_cast<size_t>(l.rate * l.channels), 0.0f);
        const Decoded decoded = decode(encode({ l.rate, l.channels, l.kbps * 1000, l.ps }, input));
        EXPECT_EQ(decoded.errors, 0);
        EXPECT_LT(rmsDb(decoded.samples), -90.0);
    }
}

// Decoded output, shifted back by the priming samples, lines up with the input.
TEST(HeAacDecodedOutput, OutputLinesUpWithTheInput)
{
    for (const Layout& l : { Layout { 48000, 2, false, 64 }, Layout { 44100, 1, false, 32 },
             Layout { 48000, 2, true, 24 } }) {
        SCOPED_TRACE(describe(l));
        const std::vector<float> input = pinkNoise(l.rate, l.channels, 1.5, 0.1f, 9);
        const Encoded encoded = encode({ l.rate, l.channels, l.kbps * 1000, l.ps }, input);
        const Decoded decoded = decode(encoded);
        const int frames = static_cast<int>(input.size()) / l.channels;
        const std::vector<float> in = channel(input, l.channels, 0, 4096, frames - 8192);
        const std::vector<float> out
            = channel(decoded.samples, decoded.channels, 0, 4096 + encoded.priming, frames - 8192);
        EXPECT_NEAR(correlationLag(in, out, 256), 0, 64);
    }
}

// The high band's envelope keeps time with the input: bursts of high-band
// noise over a steady low band come out where they went in (the envelope
// grid is 1024 samples, or 512 at a transient).
TEST(HeAacDecodedOutput, HighBandBurstsKeepTheirTiming)
{
    for (const Layout& l : { Layout { 48000, 1, false, 48 }, Layout { 48000, 2, true, 32 } }) {
        SCOPED_TRACE(describe(l));
        std::vector<float> input = pinkNoise(l.rate, l.channels, 3.0, 0.05f, 12);
        const std::vector<float> burst
            = multiTone(l.rate, 1, 3.0, { 9100, 10300, 11900, 13300 }, 0.05f);
        const int frames = static_cast<int>(input.size()) / l.channels;
        for (int i = 0; i < frames; ++i) {
            // 150 ms on, 250 ms off, at moments unrelated to the frame grid.
            const bool on = (i + 3000) % 19200 < 7200;
            for (int c = 0; c < l.channels; ++c)
                input[static_cast<size_t>(i * l.channels + c)]
                    += on ? burst[static_cast<size_t>(i)] : 0.0f;
        }
        const Encoded encoded = encode({ l.rate, l.channels, l.kbps * 1000, l.ps }, input);
        const Decoded decoded = decode(encoded);
        EXPECT_EQ(decoded.errors, 0);
        const std::vector<float> in = channel(input, l.channels, 0, 0, frames);
        const std::vector<float> out
            = channel(decoded.samples, decoded.channels, 0, encoded.priming, frames);
        constexpr int kBlock = 256;
        std::vector<double> a = bandEnvelope(in, l.rate, 8500, 14000, kBlock);
        std::vector<double> b = bandEnvelope(out, l.rate, 8500, 14000, kBlock);
        std::vector<float> la, lb;
        for (double v : a)
            la.push_back(static_cast<float>(std::log10(v + 1e-9)));
        for (double v : b)
            lb.push_back(static_cast<float>(std::log10(v + 1e-9)));
        const float meanA = std::accumulate(la.begin(), la.end(), 0.0f) / la.size();
        const float meanB = std::accumulate(lb.begin(), lb.end(), 0.0f) / lb.size();
        for (float& v : la)
            v -= meanA;
        for (float& v : lb)
            v -= meanB;
        EXPECT_LE(std::abs(correlationLag(la, lb, 16)), 2) << "blocks of " << kBlock;
        EXPECT_GT(correlation(la, lb), 0.8);
    }
}
