#pragma once

#include "platform/media/heaac/SbrQmfAnalysis.h"

#include <cstdint>
#include <vector>

namespace platform::media::heaac
{

// The most recent QMF slots of one channel, addressed by absolute slot number
// (slot l holds the analysis that ends with input sample 64·l + 63). Slots
// before the start of the signal read as silence.
class SbrSlotBuffer
{
public:
    explicit SbrSlotBuffer(int capacity = 256);

    void push(const float* re, const float* im);
    int64_t end() const { return end_; } // one past the newest slot

    // Slot `slot` must be one of the last `capacity` slots pushed, or
    // negative (checked in debug builds; anything else reads as silence).
    const float* re(int64_t slot) const;
    const float* im(int64_t slot) const;

private:
    int capacity_;
    int64_t end_ = 0;
    std::vector<float> re_;
    std::vector<float> im_;
    std::vector<float> zeros_;
};

} // namespace platform::media::heaac
