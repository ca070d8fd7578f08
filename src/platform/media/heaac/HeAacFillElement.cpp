/*
 * Inserts SBR extension data into a raw AAC frame as a fill element just before the frame's END
 * element. It locates END from the trailing set bits and copies everything before it. It then
 * writes a fill element with the SBR-data extension type, the payload and zero padding to whole
 * bytes, and writes END again. No value is returned when END is not found or the payload exceeds
 * the count field.
 */
#include "platform/media/heaac/HeAacFillElement.h"

namespace platform::media::heaac
{

namespace
{

constexpr uint32_t kIdFil = 6;
constexpr uint32_t kIdEnd = 7;
constexpr uint32_t kExtensionSbrData = 13;
// The largest count a fill element can express: 15 in the short field plus up to 255 in the
// escape, minus one.
constexpr int kMaxFillPayloadBytes = 15 + 255 - 1;

bool bitAt(const std::vector<uint8_t>& data, int64_t position)
{
    return (data[static_cast<size_t>(position >> 3)] >> (7 - (position & 7))) & 1u;
}

} // namespace

std::optional<std::vector<uint8_t>> insertSbrFillElement(
    const std::vector<uint8_t>& packet, const BitWriter& sbrExtensionData)
{
    // The encoder pads END with zero bits, so the last set bit ends END.
    int64_t last = static_cast<int64_t>(packet.size()) * 8 - 1;
    while (last >= 0 && !bitAt(packet, last))
        --last;
    if (last < 2 || !bitAt(packet, last - 1) || !bitAt(packet, last - 2))
        return std::nullopt;
    const int64_t endStart = last - 2;

    // 4 bits of extension type plus the SBR bits, rounded up to bytes. 300 SBR bits give 304 bits,
    // or 38 bytes, written as 15 then 24, with no padding.
    const int64_t payloadBits = 4 + sbrExtensionData.bitCount();
    const int payloadBytes = static_cast<int>((payloadBits + 7) / 8);
    if (payloadBytes > kMaxFillPayloadBytes)
        return std::nullopt;

    BitWriter out;
    out.writeBits(packet.data(), endStart);
    out.write(kIdFil, 3);
    // Counts below 15 fit the 4-bit field; otherwise 15 escapes to an 8-bit field holding count −
    // 14.
    if (payloadBytes < 15) {
        out.write(static_cast<uint32_t>(payloadBytes), 4);
    } else {
        out.write(15, 4);
        out.write(static_cast<uint32_t>(payloadBytes - 14), 8);
    }
    out.write(kExtensionSbrData, 4);
    out.append(sbrExtensionData);
    out.write(0, static_cast<int>(payloadBytes * 8 - payloadBits));
    out.write(kIdEnd, 3);
    out.alignToByte();
    return out.bytes();
}

} // namespace platform::media::heaac
