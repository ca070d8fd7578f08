#pragma once

#include "platform/media/heaac/HeAacBitWriter.h"

#include <cstddef>
#include <vector>

namespace platform::media::heaac
{

inline constexpr int kSbrTimeSlots = 16; // envelope time slots per frame
inline constexpr int kSbrQmfSlotsPerFrame = 32;

// A FIXFIX time grid: 1, 2 or 4 equal envelopes over the frame, one
// frequency resolution for all.
struct SbrGrid {
    int numEnvelopes = 1;
    int freqRes = 1; // 0 low, 1 high

    // The envelope step a frame really uses: a single-envelope FIXFIX frame
    // is always coded with 1.5 dB steps.
    int ampRes(int headerAmpRes) const { return numEnvelopes == 1 ? 0 : headerAmpRes; }
    int numNoiseEnvelopes() const { return numEnvelopes == 1 ? 1 : 2; }
    // Envelope borders in time slots, 0 … 16.
    std::vector<int> borders() const;
    // Noise-floor borders in time slots.
    std::vector<int> noiseBorders() const;

    void write(BitWriter& out) const;
};

} // namespace platform::media::heaac
