#pragma once

#include "platform/media/heaac/SbrFrequencyTables.h"
#include "platform/media/heaac/SbrGrid.h"
#include "platform/media/heaac/SbrSlotBuffer.h"

#include <cstdint>
#include <vector>

namespace platform::media::heaac
{

// Converts the analysis of float samples (full scale ±1) to the decoder's
// energy scale (full scale ±32768).
inline constexpr double kSbrPcmEnergyScale = 32768.0 * 32768.0;

// Mean |X|² per QMF sample of every envelope band of the frame whose first
// slot is `frameStart`, in the decoder's scale: [envelope][band].
std::vector<std::vector<double>> sbrEnvelopeEnergies(const SbrSlotBuffer& qmf, int64_t frameStart,
    const SbrGrid& grid, const SbrFrequencyTables& tables);

// How many equal envelopes (1, 2 or 4) the frame needs so that an energy
// change inside it is not smeared over the whole frame.
int sbrEnvelopesForTransients(
    const SbrSlotBuffer& qmf, int64_t frameStart, const SbrFrequencyTables& tables);

} // namespace platform::media::heaac
