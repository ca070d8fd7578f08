#pragma once

#include "platform/media/heaac/SbrEncoder.h"
#include "platform/media/heaac/SbrFrequencyTables.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <utility>

namespace platform::media::heaac
{

// Everything decided once for a stream: the SBR header and settings from the
// tuning table, the split of the bit rate between SBR (and PS) and the core.
struct HeAacStreamPlan {
    int outputRate = 0;
    int inputChannels = 0;
    int coreChannels = 0;
    bool parametricStereo = false;
    int64_t bitRate = 0;
    int64_t coreBitRate = 0;
    SbrEncoderSettings sbr;
    SbrFrequencyTables tables;
    int psParameterBands = 20;
    int psEnvelopes = 1;

    // The plan for the stream, or no value with the reason in `why`.
    // `bitRate` 0 picks a default.
    // The lowest and highest total bit rates the encoder codes as asked at
    // this output rate and channel count: side information plus a core of at
    // least 8 kb/s per channel and at most what the core really spends on
    // full-band noise (less than a full AAC frame). A rate outside is moved
    // to the nearest end by make().
    static std::pair<int64_t, int64_t> codableBitRates(
        int outputRate, int channels, bool parametricStereo);
    static std::optional<HeAacStreamPlan> make(
        int outputRate, int channels, int64_t bitRate, bool parametricStereo, QString* why);
};

} // namespace platform::media::heaac
