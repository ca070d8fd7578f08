/*
 * Keeps the last capacity QMF slots of one channel in a ring of 64-value rows, addressed by
 * absolute slot number. push writes row end_ mod capacity and advances end_. re and im map a slot
 * number back to its row while it is still held.
 */
#include "platform/media/heaac/SbrSlotBuffer.h"

#include <algorithm>
#include <cassert>

namespace platform::media::heaac
{

SbrSlotBuffer::SbrSlotBuffer(int capacity)
    : capacity_(capacity)
    , re_(static_cast<size_t>(capacity) * kQmfBands)
    , im_(static_cast<size_t>(capacity) * kQmfBands)
    , zeros_(kQmfBands, 0.0f)
{
}

void SbrSlotBuffer::push(const float* re, const float* im)
{
    // Once end_ passes capacity, this overwrites the oldest slot; with capacity 256, slot 256
    // reuses the row of slot 0.
    const size_t row = static_cast<size_t>(end_ % capacity_) * kQmfBands;
    std::copy_n(re, kQmfBands, re_.begin() + static_cast<std::ptrdiff_t>(row));
    std::copy_n(im, kQmfBands, im_.begin() + static_cast<std::ptrdiff_t>(row));
    ++end_;
}

const float* SbrSlotBuffer::re(int64_t slot) const
{
    assert(slot < 0 || (slot < end_ && slot >= end_ - capacity_));
    // Negative, not yet pushed or already overwritten slots all get the shared row of 64 zeros.
    if (slot < 0 || slot >= end_ || slot < end_ - capacity_)
        return zeros_.data();
    return re_.data() + static_cast<size_t>(slot % capacity_) * kQmfBands;
}

const float* SbrSlotBuffer::im(int64_t slot) const
{
    assert(slot < 0 || (slot < end_ && slot >= end_ - capacity_));
    if (slot < 0 || slot >= end_ || slot < end_ - capacity_)
        return zeros_.data();
    return im_.data() + static_cast<size_t>(slot % capacity_) * kQmfBands;
}

} // namespace platform::media::heaac
