#pragma once

#include "platform/media/heaac/HeAacBitWriter.h"

namespace platform::media::heaac
{

// The fields of sbr_header(). Defaults are the values a decoder assumes when
// the optional groups are absent, with 3 dB envelope steps.
struct SbrHeader {
    int ampRes = 1; // 0: 1.5 dB, 1: 3.0 dB steps
    int startFreq = 5;
    int stopFreq = 9;
    int xoverBand = 0;
    int freqScale = 2;
    int alterScale = 1;
    int noiseBands = 2;
    int limiterBands = 2;
    int limiterGains = 2;
    int interpolFreq = 1;
    int smoothingMode = 1;

    // Writes the header, with each optional group only when it differs from
    // the decoder's defaults.
    void write(BitWriter& out) const;

    bool operator==(const SbrHeader&) const = default;
};

} // namespace platform::media::heaac
