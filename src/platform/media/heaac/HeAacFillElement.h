#pragma once

#include "platform/media/heaac/HeAacBitWriter.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace platform::media::heaac
{

// Returns the raw AAC frame `packet` (one SCE or CPE, ended by END and zero
// bits) with a fill element carrying `sbrExtensionData` (extension type SBR
// data, no CRC) placed between the channel element and END. No value when
// the packet does not end with END or the payload exceeds a fill element.
std::optional<std::vector<uint8_t>> insertSbrFillElement(
    const std::vector<uint8_t>& packet, const BitWriter& sbrExtensionData);

} // namespace platform::media::heaac
