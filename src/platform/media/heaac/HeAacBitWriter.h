#pragma once

#include "platform/media/heaac/HeAacHuffmanTable.h"

#include <cstdint>
#include <vector>

namespace platform::media::heaac
{

// Collects a bit string, most significant bit first, as the AAC and SBR
// bitstreams are written. The last byte is padded with zero bits.
class BitWriter
{
public:
    // Writes the `bits` low bits of `value` (0 ≤ bits ≤ 32).
    void write(uint32_t value, int bits);
    void write(const HuffmanCode& code) { write(code.code, code.length); }
    // Copies the first `bitCount` bits of `data`.
    void writeBits(const uint8_t* data, int64_t bitCount);
    void append(const BitWriter& other) { writeBits(other.bytes_.data(), other.bitCount_); }
    void alignToByte();

    int64_t bitCount() const { return bitCount_; }
    const std::vector<uint8_t>& bytes() const { return bytes_; }

private:
    std::vector<uint8_t> bytes_;
    int64_t bitCount_ = 0;
};

} // namespace platform::media::heaac
