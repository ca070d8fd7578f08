/*
 * Delta-codes quantised SBR envelope and noise-floor indices with the SBR Huffman tables. Each
 * vector is always coded along frequency (a raw first value, then per-band steps). When the
 * history allows, it is also coded along time against the previous vector, and the shorter exact
 * result wins. codeSbrChannel passes a copy of the decoder's history through every envelope and
 * then every noise floor. Each time reference is therefore what the decoder reconstructed, not the
 * encoder's target.
 */
#include "platform/media/heaac/SbrEnvelopeCoder.h"

#include "platform/media/heaac/SbrHuffmanTables.h"

#include <algorithm>

namespace platform::media::heaac
{

namespace
{

// Tables for steps along frequency and along time, the bit width of the raw first value, and the
// largest index the values are clamped to.
struct ValueCoding {
    const HuffmanTable& frequency;
    const HuffmanTable& time;
    int startBits;
    int maxIndex;
};

// ampRes 0 is the 1.5 dB step, so its index ranges are twice those of ampRes 1.
ValueCoding envelopeCoding(int ampRes, bool balance)
{
    using namespace sbr_huffman;
    if (ampRes == 0) {
        return balance ? ValueCoding { envelopeBalance15Frequency, envelopeBalance15Time, 6, 24 }
                       : ValueCoding { envelopeLevel15Frequency, envelopeLevel15Time, 7, 127 };
    }
    return balance ? ValueCoding { envelopeBalance30Frequency, envelopeBalance30Time, 5, 12 }
                   : ValueCoding { envelopeLevel30Frequency, envelopeLevel30Time, 6, 63 };
}

// Noise floors share the 3 dB envelope tables for frequency steps, have their own time tables, and
// always send a 5-bit first value.
ValueCoding noiseCoding(bool balance)
{
    using namespace sbr_huffman;
    return balance
        ? ValueCoding { envelopeBalance30Frequency, noiseBalanceTime, 5, kSbrNoiseBalanceMaxIndex }
        : ValueCoding { envelopeLevel30Frequency, noiseLevelTime, 5, kSbrNoiseMaxIndex };
}

struct Coded {
    std::vector<int> values; // what the decoder reconstructs
    BitWriter bits;
    // False when a time step fell outside its table; `values` and `bits` then stop part way and
    // must not be used.
    bool exact = true;
};

Coded codeAlongFrequency(const std::vector<int>& target, const ValueCoding& coding)
{
    Coded out;
    const HuffmanTable& table = coding.frequency;
    // The first value is clamped into 0..maxIndex and written raw, e.g. 7 bits for 1.5 dB levels
    // up to 127.
    int previous = std::clamp(target.front(), 0, coding.maxIndex);
    out.values.push_back(previous);
    out.bits.write(static_cast<uint32_t>(previous), coding.startBits);
    for (size_t k = 1; k < target.size(); ++k) {
        const int wanted = std::clamp(target[k], 0, coding.maxIndex);
        // A step beyond the table is limited and `previous` follows the limited step, so the
        // shortfall moves into the next band's step: if the largest code is D and the wanted step
        // is D + 3, the next band's step grows by 3.
        const int delta = std::clamp(wanted - previous, table.minValue(), table.maxValue());
        previous += delta;
        // Records the decoder's reconstruction, which can differ from the target after limiting.
        out.values.push_back(previous);
        out.bits.write(table.code(delta));
    }
    return out;
}

Coded codeAlongTime(
    const std::vector<int>& target, const std::vector<int>& reference, const ValueCoding& coding)
{
    Coded out;
    const HuffmanTable& table = coding.time;
    for (size_t k = 0; k < target.size(); ++k) {
        const int wanted = std::clamp(target[k], 0, coding.maxIndex);
        // `reference` must hold at least as many values as `target`; time steps are not limited,
        // so any step outside the table rejects time coding.
        const int delta = wanted - reference[k];
        if (!table.contains(delta)) {
            out.exact = false;
            return out;
        }
        out.values.push_back(wanted);
        out.bits.write(table.code(delta));
    }
    return out;
}

// The previous envelope's values seen through the current resolution.
std::vector<int> mappedReference(
    const SbrDeltaHistory& history, int freqRes, const SbrFrequencyTables& tables)
{
    const int count = freqRes ? tables.nHigh() : tables.nLow();
    // Same resolution: the previous envelope is the reference as it is.
    if (history.envelopeFreqRes == freqRes)
        return history.envelope;
    const int odd = tables.nHigh() & 1;
    std::vector<int> reference(static_cast<size_t>(count));
    for (int k = 0; k < count; ++k) {
        // With nHigh = 5 (odd = 1) the low borders are high[0], high[1], high[3], high[5]. High
        // band k then takes low band (k + 1) >> 1, giving 0, 1, 1, 2, 2, and low band k takes high
        // band 2k − 1 (band 0 takes 0), giving 0, 1, 3.
        const int index = freqRes ? (k + odd) >> 1 : (k == 0 ? 0 : 2 * k - odd);
        reference[static_cast<size_t>(k)] = history.envelope[static_cast<size_t>(index)];
    }
    return reference;
}

// Codes `target` along time when allowed, exact and shorter; along frequency otherwise.
Coded codeValues(const std::vector<int>& target, const std::vector<int>* reference,
    const ValueCoding& coding, int& df)
{
    Coded frequency = codeAlongFrequency(target, coding);
    df = 0;
    if (!reference)
        return frequency;
    Coded time = codeAlongTime(target, *reference, coding);
    // On equal length, frequency coding is kept.
    if (time.exact && time.bits.bitCount() < frequency.bits.bitCount()) {
        df = 1;
        return time;
    }
    return frequency;
}

} // namespace

int sbrEnvelopeMaxIndex(int ampRes, bool balance)
{
    return envelopeCoding(ampRes, balance).maxIndex;
}

SbrCodedChannel codeSbrChannel(const std::vector<std::vector<int>>& envelopes,
    const std::vector<std::vector<int>>& noise, int freqRes, int ampRes, bool balance,
    const SbrDeltaHistory& before, const SbrFrequencyTables& tables)
{
    SbrCodedChannel out;
    SbrDeltaHistory& history = out.history;
    // The history starts as the decoder's state before this frame and is updated after each
    // vector, so later envelopes reference earlier ones of the same frame.
    history = before;

    const ValueCoding envelope = envelopeCoding(ampRes, balance);
    for (const std::vector<int>& values : envelopes) {
        // Time coding needs a previous envelope with the same amplitude resolution and
        // level/balance kind; a change of frequency resolution is handled by mappedReference.
        const bool timeAllowed
            = history.hasEnvelope && history.ampRes == ampRes && history.envelopeBalance == balance;
        std::vector<int> reference;
        if (timeAllowed)
            reference = mappedReference(history, freqRes, tables);
        int df = 0;
        Coded coded = codeValues(values, timeAllowed ? &reference : nullptr, envelope, df);
        out.dfEnvelope.push_back(df);
        out.envelopeBits.append(coded.bits);
        history.hasEnvelope = true;
        history.envelope = coded.values;
        history.envelopeFreqRes = freqRes;
        history.ampRes = ampRes;
        history.envelopeBalance = balance;
    }

    const ValueCoding noiseValues = noiseCoding(balance);
    for (const std::vector<int>& values : noise) {
        // Noise floors have one fixed band count, so their previous values serve as reference
        // without mapping.
        const bool timeAllowed = history.hasNoise && history.noiseBalance == balance;
        int df = 0;
        Coded coded = codeValues(values, timeAllowed ? &history.noise : nullptr, noiseValues, df);
        out.dfNoise.push_back(df);
        out.noiseBits.append(coded.bits);
        history.hasNoise = true;
        history.noise = coded.values;
        history.noiseBalance = balance;
    }
    return out;
}

} // namespace platform::media::heaac
