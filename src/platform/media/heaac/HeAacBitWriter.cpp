/*
 * Appends bits most significant first into bytes_ and keeps the exact length in bitCount_. A new
 * zero byte is pushed whenever a bit starts one, so unused bits of the last byte stay zero.
 */
#include "platform/media/heaac/HeAacBitWriter.h"

namespace platform::media::heaac
{

void BitWriter::write(uint32_t value, int bits)
{
    for (int i = bits - 1; i >= 0; --i) {
        // used is the fill of the current byte, so with 3 bits already used, a set bit is ORed in
        // with mask 0x10.
        const int used = static_cast<int>(bitCount_ & 7);
        if (used == 0)
            bytes_.push_back(0);
        if ((value >> i) & 1u)
            bytes_.back() |= static_cast<uint8_t>(0x80u >> used);
        ++bitCount_;
    }
}

void BitWriter::writeBits(const uint8_t* data, int64_t bitCount)
{
    int64_t position = 0;
    // Whole bytes while this writer is byte aligned, single bits otherwise.
    if ((bitCount_ & 7) == 0) {
        // The aligned fast path copies bitCount/8 bytes; the remaining 0 to 7 bits go through
        // write one at a time.
        const int64_t wholeBytes = bitCount / 8;
        bytes_.insert(bytes_.end(), data, data + wholeBytes);
        bitCount_ += wholeBytes * 8;
        position = wholeBytes * 8;
    }
    for (; position < bitCount; ++position)
        write((data[position >> 3] >> (7 - (position & 7))) & 1u, 1);
}

void BitWriter::alignToByte()
{
    // Only the counter moves, because the padding bits are already zero in the byte that write
    // pushed.
    const int used = static_cast<int>(bitCount_ & 7);
    if (used != 0)
        bitCount_ += 8 - used;
}

} // namespace platform::media::heaac
