#pragma once

#include "platform/media/heaac/HeAacBitWriter.h"
#include "platform/media/heaac/SbrFrequencyTables.h"

#include <vector>

namespace platform::media::heaac
{

// What the decoder remembers of one channel between frames, as far as delta
// coding along time depends on it.
struct SbrDeltaHistory {
    bool hasEnvelope = false;
    std::vector<int> envelope; // last envelope's indices
    int envelopeFreqRes = 1;
    int ampRes = 0;
    bool envelopeBalance = false; // balance values (second channel of a coupled pair)
    bool hasNoise = false;
    std::vector<int> noise;
    bool noiseBalance = false;
};

// One channel's envelope and noise-floor data of a frame, delta coded.
struct SbrCodedChannel {
    std::vector<int> dfEnvelope; // per envelope: 0 along frequency, 1 along time
    std::vector<int> dfNoise;
    BitWriter envelopeBits;
    BitWriter noiseBits;
    SbrDeltaHistory history; // the decoder's state after this frame
    int bitCount() const
    {
        return static_cast<int>(envelopeBits.bitCount() + noiseBits.bitCount())
            + static_cast<int>(dfEnvelope.size() + dfNoise.size());
    }
};

// Codes quantised envelopes (one vector per envelope, N_high or N_low values
// by `freqRes`) and noise floors (one vector of N_Q values per noise
// envelope). Each envelope and noise floor goes along time or frequency,
// whichever is shorter and allowed; band-to-band steps beyond a table's range
// are limited and the difference carried into the next band.
SbrCodedChannel codeSbrChannel(const std::vector<std::vector<int>>& envelopes,
    const std::vector<std::vector<int>>& noise, int freqRes, int ampRes, bool balance,
    const SbrDeltaHistory& before, const SbrFrequencyTables& tables);

// Index ranges: envelope levels 0..127 (1.5 dB) / 0..63 (3 dB), balances
// 0..24 / 0..12, noise levels 0..30, noise balances 0..12.
int sbrEnvelopeMaxIndex(int ampRes, bool balance);
inline constexpr int kSbrNoiseMaxIndex = 30;
inline constexpr int kSbrNoiseBalanceMaxIndex = 12;

} // namespace platform::media::heaac
