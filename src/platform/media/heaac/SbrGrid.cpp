/*
 * Describes a frame grid of numEnvelopes equal envelopes with one or two noise floors. write sends
 * the grid as class bits, an envelope-count code and a single frequency-resolution bit.
 */
#include "platform/media/heaac/SbrGrid.h"

namespace platform::media::heaac
{

std::vector<int> SbrGrid::borders() const
{
    std::vector<int> result;
    for (int e = 0; e <= numEnvelopes; ++e)
        result.push_back(e * kSbrTimeSlots / numEnvelopes);
    return result;
}

std::vector<int> SbrGrid::noiseBorders() const
{
    if (numEnvelopes == 1)
        return { 0, kSbrTimeSlots };
    // With 2 or 4 envelopes the noise floors split at the middle envelope border.
    return { 0, borders()[static_cast<std::size_t>(numEnvelopes / 2)], kSbrTimeSlots };
}

void SbrGrid::write(BitWriter& out) const
{
    out.write(0, 2); // FIXFIX
    // Maps 1, 2, 4 envelopes to codes 0, 1, 2; any other count also writes 2.
    out.write(numEnvelopes == 1 ? 0 : numEnvelopes == 2 ? 1 : 2, 2);
    out.write(static_cast<uint32_t>(freqRes), 1);
}

} // namespace platform::media::heaac
