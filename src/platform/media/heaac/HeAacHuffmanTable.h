#pragma once

#include <cstdint>

namespace platform::media::heaac
{

// One codeword: the `length` low bits of `code`, written most significant first.
struct HuffmanCode {
    uint32_t code = 0;
    uint8_t length = 0;
};

// A Huffman table over a contiguous range of signed values; the codeword of
// value v is entry v + offset.
class HuffmanTable
{
public:
    constexpr HuffmanTable(const HuffmanCode* codes, int count, int offset)
        : codes_(codes)
        , count_(count)
        , offset_(offset)
    {
    }

    int minValue() const { return -offset_; }
    int maxValue() const { return count_ - 1 - offset_; }
    int offset() const { return offset_; }
    int count() const { return count_; }
    bool contains(int value) const { return value >= minValue() && value <= maxValue(); }
    // Only for values the table contains.
    const HuffmanCode& code(int value) const { return codes_[value + offset_]; }
    int length(int value) const { return codes_[value + offset_].length; }

private:
    const HuffmanCode* codes_;
    int count_;
    int offset_;
};

} // namespace platform::media::heaac
