#pragma once

#include "platform/media/heaac/SbrHeader.h"

#include <optional>
#include <vector>

namespace platform::media::heaac
{

// The band tables a decoder derives from an SBR header (all in QMF band
// indices at the SBR rate): where SBR starts (kx) and how wide it is (m), the
// envelope bands at high and low frequency resolution, the noise-floor bands,
// the patches that copy the low band up, and the limiter bands.
struct SbrFrequencyTables {
    int k0 = 0;
    int k2 = 0;
    int kx = 0;
    int m = 0;
    std::vector<int> master;
    std::vector<int> high;
    std::vector<int> low;
    std::vector<int> noise;
    std::vector<int> patchWidths;
    std::vector<int> patchStarts; // first source band of each patch
    std::vector<int> limiter;
    bool patchesCoverRange = false;

    int nHigh() const { return static_cast<int>(high.size()) - 1; }
    int nLow() const { return static_cast<int>(low.size()) - 1; }
    int nNoise() const { return static_cast<int>(noise.size()) - 1; }
    bool limiterReachesTop() const { return !limiter.empty() && limiter.back() == kx + m; }
    // The decoder fills every band of [kx, kx + m) with copied signal and
    // keeps its limiter over the whole range.
    bool safe() const { return patchesCoverRange && limiterReachesTop(); }

    // The tables for `header` at SBR (output) rate `sbrRate`, or no value when
    // the decoder would reject the header.
    static std::optional<SbrFrequencyTables> derive(int sbrRate, const SbrHeader& header);
};

} // namespace platform::media::heaac
