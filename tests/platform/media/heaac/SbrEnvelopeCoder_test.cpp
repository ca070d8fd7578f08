/*
 * Checks codeSbrChannel by decoding its bit output with an independent reader. Envelope and noise
 * values are rebuilt from frequency deltas (a start value, then Huffman-coded steps) or from time
 * deltas against the previous envelope, and must match the input. The tests cover the choice
 * between the two directions, the history carried between frames, and the mapping across frequency
 * resolutions. They also cover resets after a step-size or level/balance change, and clamping of
 * out-of-range values.
 */
#include "platform/media/heaac/SbrEnvelopeCoder.h"
#include "platform/media/heaac/SbrHuffmanTables.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

using namespace platform::media::heaac;

namespace
{

// Reads back what codeSbrChannel wrote, the way a decoder does.
class Reader
{
public:
    explicit Reader(const BitWriter& w)
        : w_(w)
    {
    }
    int bit()
    {
        const int64_t i = position_++;
        EXPECT_LT(i, w_.bitCount());
        // Bits are read most significant first within each byte; reading past bitCount() fails the
        // test.
        return (w_.bytes()[static_cast<size_t>(i >> 3)] >> (7 - (i & 7))) & 1;
    }
    int bits(int n)
    {
        int v = 0;
        for (int i = 0; i < n; ++i)
            v = (v << 1) | bit();
        return v;
    }
    int huffman(const HuffmanTable& table)
    {
        // The value map is rebuilt on each call. Because the codes are prefix-free, the first
        // matching (code, length) pair is the only one, and 32 bits without a match fail the test.
        std::map<std::pair<uint32_t, int>, int> words;
        for (int v = table.minValue(); v <= table.maxValue(); ++v)
            words[{ table.code(v).code, table.length(v) }] = v;
        uint32_t code = 0;
        for (int length = 1; length <= 32; ++length) {
            code = (code << 1) | static_cast<uint32_t>(bit());
            const auto found = words.find({ code, length });
            if (found != words.end())
                return found->second;
        }
        ADD_FAILURE() << "no codeword";
        return 0;
    }
    // Lets the tests require that decoding consumed exactly the bits written.
    bool atEnd() const { return position_ == w_.bitCount(); }

private:
    const BitWriter& w_;
    int64_t position_ = 0;
};

SbrFrequencyTables tables()
{
    SbrHeader header;
    // One fixed header at 44100 Hz gives every test the same band counts. derive must succeed,
    // since its result is dereferenced.
    header.startFreq = 5;
    header.stopFreq = 9;
    return *SbrFrequencyTables::derive(44100, header);
}

struct Decoded {
    std::vector<std::vector<int>> envelopes;
    std::vector<std::vector<int>> noise;
};

// Decodes envelope and noise data of one channel; `previous` is the last
// envelope of the previous frame at resolution `previousFreqRes`.
Decoded decodeChannel(const SbrCodedChannel& coded, const SbrFrequencyTables& t, int freqRes,
    int ampRes, bool balance, std::vector<int> previous, int previousFreqRes,
    std::vector<int> previousNoise)
{
    using namespace sbr_huffman;
    const HuffmanTable* fTable;
    const HuffmanTable* tTable;
    int startBits;
    // ampRes 0 selects the tables named 15 with a 7-bit start value (6 for balance). ampRes 1
    // selects the tables named 30 with 6 and 5 bits.
    if (ampRes == 0) {
        fTable = balance ? &envelopeBalance15Frequency : &envelopeLevel15Frequency;
        tTable = balance ? &envelopeBalance15Time : &envelopeLevel15Time;
        startBits = balance ? 6 : 7;
    } else {
        fTable = balance ? &envelopeBalance30Frequency : &envelopeLevel30Frequency;
        tTable = balance ? &envelopeBalance30Time : &envelopeLevel30Time;
        startBits = balance ? 5 : 6;
    }
    Decoded out;
    Reader env(coded.envelopeBits);
    const int count = freqRes ? t.nHigh() : t.nLow();
    const int odd = t.nHigh() & 1;
    for (int df : coded.dfEnvelope) {
        std::vector<int> values(static_cast<size_t>(count));
        for (int k = 0; k < count; ++k) {
            if (df == 0) {
                values[static_cast<size_t>(k)] = k == 0
                    ? env.bits(startBits)
                    : values[static_cast<size_t>(k - 1)] + env.huffman(*fTable);
            } else {
                // When resolutions differ, time deltas read the previous envelope through the band
                // mapping. With an odd nHigh, high band 3 reads low band (3 + 1) >> 1 = 2, and low
                // band 2 reads high band 2·2 − 1 = 3.
                int ref = k;
                if (freqRes == 1 && previousFreqRes == 0)
                    ref = (k + odd) >> 1;
                else if (freqRes == 0 && previousFreqRes == 1)
                    ref = k == 0 ? 0 : 2 * k - odd;
                values[static_cast<size_t>(k)]
                    = previous[static_cast<size_t>(ref)] + env.huffman(*tTable);
            }
        }
        // Later envelopes in the same frame take their deltas from the one just decoded, not from
        // the frame's starting history.
        previous = values;
        previousFreqRes = freqRes;
        out.envelopes.push_back(values);
    }
    EXPECT_TRUE(env.atEnd());
    Reader noise(coded.noiseBits);
    for (int df : coded.dfNoise) {
        std::vector<int> values(static_cast<size_t>(t.nNoise()));
        for (int k = 0; k < t.nNoise(); ++k) {
            if (df == 0) {
                // Noise starts from a 5-bit value. Its frequency steps reuse the envelope
                // frequency tables named 30 and its time steps use the noise tables, whatever
                // ampRes is.
                values[static_cast<size_t>(k)] = k == 0 ? noise.bits(5)
                                                        : values[static_cast<size_t>(k - 1)]
                        + noise.huffman(
                            balance ? envelopeBalance30Frequency : envelopeLevel30Frequency);
            } else {
                values[static_cast<size_t>(k)] = previousNoise[static_cast<size_t>(k)]
                    + noise.huffman(balance ? noiseBalanceTime : noiseLevelTime);
            }
        }
        previousNoise = values;
        out.noise.push_back(values);
    }
    EXPECT_TRUE(noise.atEnd());
    return out;
}

std::vector<int> ramp(int count, int start, int step)
{
    std::vector<int> v;
    for (int i = 0; i < count; ++i)
        v.push_back(start + i * step);
    return v;
}

} // namespace

TEST(SbrEnvelopeCoder, FirstFrameGoesAlongFrequencyAndDecodesExactly)
{
    const SbrFrequencyTables t = tables();
    const std::vector<std::vector<int>> envelopes { ramp(t.nHigh(), 70, -2) };
    const std::vector<std::vector<int>> noise { ramp(t.nNoise(), 20, 3) };
    // Without history the only choice is frequency deltas. The returned history holds the last
    // envelope and noise for the next frame.
    const SbrCodedChannel coded = codeSbrChannel(envelopes, noise, 1, 0, false, {}, t);
    EXPECT_EQ(coded.dfEnvelope, std::vector<int> { 0 });
    EXPECT_EQ(coded.dfNoise, std::vector<int> { 0 });
    const Decoded d = decodeChannel(coded, t, 1, 0, false, {}, 1, {});
    EXPECT_EQ(d.envelopes, envelopes);
    EXPECT_EQ(d.noise, noise);
    EXPECT_EQ(coded.history.envelope, envelopes.back());
    EXPECT_EQ(coded.history.noise, noise.back());
}

// A steady signal is cheaper along time, also across a change of frequency
// resolution, where the previous envelope is read through the band mapping.
TEST(SbrEnvelopeCoder, SteadyValuesGoAlongTimeAcrossResolutions)
{
    const SbrFrequencyTables t = tables();
    const std::vector<int> high = ramp(t.nHigh(), 40, 1);
    const SbrCodedChannel first
        = codeSbrChannel({ high }, { ramp(t.nNoise(), 10, 0) }, 1, 1, false, {}, t);

    // Two low-resolution envelopes that repeat the high bands they start on.
    std::vector<int> low;
    // Each low band copies the high band that the decoder's mapping reads, so every time delta is
    // zero and both envelopes go along time.
    for (int k = 0; k < t.nLow(); ++k)
        low.push_back(high[static_cast<size_t>(k == 0 ? 0 : 2 * k - (t.nHigh() & 1))]);
    const SbrCodedChannel second = codeSbrChannel({ low, low },
        { ramp(t.nNoise(), 10, 0), ramp(t.nNoise(), 10, 0) }, 0, 1, false, first.history, t);
    EXPECT_EQ(second.dfEnvelope, (std::vector<int> { 1, 1 }));
    EXPECT_EQ(second.dfNoise, (std::vector<int> { 1, 1 }));
    const Decoded d = decodeChannel(second, t, 0, 1, false, high, 1, ramp(t.nNoise(), 10, 0));
    EXPECT_EQ(d.envelopes, (std::vector<std::vector<int>> { low, low }));

    // And back to high resolution.
    const SbrCodedChannel third
        = codeSbrChannel({ high }, { ramp(t.nNoise(), 10, 0) }, 1, 1, false, second.history, t);
    const Decoded back = decodeChannel(third, t, 1, 1, false, low, 0, ramp(t.nNoise(), 10, 0));
    EXPECT_EQ(back.envelopes.front(), high);
}

// The decoder adds time deltas to whatever it stored: after a change of step
// size or of role (level ↔ balance) the first envelope goes along frequency.
TEST(SbrEnvelopeCoder, NoTimeDeltasAcrossAStepOrRoleChange)
{
    const SbrFrequencyTables t = tables();
    const std::vector<int> values(static_cast<size_t>(t.nHigh()), 10);
    const std::vector<std::vector<int>> noise { std::vector<int>(
        static_cast<size_t>(t.nNoise()), 6) };
    const SbrCodedChannel levels = codeSbrChannel({ values }, noise, 1, 1, false, {}, t);
    // Changing ampRes from 1 to 0 forces frequency deltas for the envelope, while noise, whose
    // coding ignores ampRes, still goes along time.
    const SbrCodedChannel otherStep
        = codeSbrChannel({ values }, noise, 1, 0, false, levels.history, t);
    EXPECT_EQ(otherStep.dfEnvelope, std::vector<int> { 0 });
    EXPECT_EQ(otherStep.dfNoise, std::vector<int> { 1 });
    const SbrCodedChannel balance
        = codeSbrChannel({ values }, noise, 1, 1, true, levels.history, t);
    EXPECT_EQ(balance.dfEnvelope, std::vector<int> { 0 });
    EXPECT_EQ(balance.dfNoise, std::vector<int> { 0 });
    // A switch to balance resets both envelope and noise to frequency deltas, so decoding needs no
    // previous values.
    const Decoded d = decodeChannel(balance, t, 1, 1, true, {}, 1, {});
    EXPECT_EQ(d.envelopes.front(), values);
    EXPECT_EQ(d.noise.front(), noise.front());
}

// Jumps beyond a table's range are spread over the following bands; values
// stay inside the index range.
TEST(SbrEnvelopeCoder, LimitsJumpsAndRanges)
{
    const SbrFrequencyTables t = tables();
    std::vector<int> wild(static_cast<size_t>(t.nHigh()), 0);
    wild[1] = 200; // beyond the 0..127 range
    wild[2] = 127;
    wild[3] = -5;
    // Noise values of 40 come back as 30, and envelopes move by at most 60 per band in either
    // direction. The trace is 0, then 60 toward 200, 120 toward 127, back down to 60 toward −5,
    // and finally 0.
    const SbrCodedChannel coded = codeSbrChannel(
        { wild }, { std::vector<int>(static_cast<size_t>(t.nNoise()), 40) }, 1, 0, false, {}, t);
    const Decoded d = decodeChannel(coded, t, 1, 0, false, {}, 1, {});
    const std::vector<int>& v = d.envelopes.front();
    EXPECT_EQ(v[0], 0);
    EXPECT_EQ(v[1], 60); // +60 at most per band
    EXPECT_EQ(v[2], 120);
    EXPECT_EQ(v[3], 60);
    EXPECT_EQ(v[4], 0);
    EXPECT_EQ(d.noise.front(), std::vector<int>(static_cast<size_t>(t.nNoise()), 30));
    // The history keeps the clamped values the decoder sees, not the requested ones, so later time
    // deltas stay in step.
    EXPECT_EQ(coded.history.envelope, v);
}
