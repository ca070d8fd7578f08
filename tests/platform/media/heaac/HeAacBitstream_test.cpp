/*
 * Tests the HE-AAC bitstream helpers: the SBR and PS Huffman tables, the bit writer, the
 * AudioSpecificConfig bytes and the insertion of an SBR fill element into a coded frame. Bit
 * output is compared as strings of '0' and '1' built by bitsOf, which reads a BitWriter's bytes
 * most significant bit first. decodeAll is an independent prefix decoder, so a table is checked by
 * writing every value's codeword and reading the values back.
 */
#include "platform/media/heaac/HeAacAudioSpecificConfig.h"
#include "platform/media/heaac/HeAacBitWriter.h"
#include "platform/media/heaac/HeAacFillElement.h"
#include "platform/media/heaac/PsHuffmanTables.h"
#include "platform/media/heaac/SbrHuffmanTables.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

using namespace platform::media::heaac;

namespace
{

// Bit i sits in byte i >> 3 at shift 7 - (i & 7); stopping at bitCount hides the unused low bits
// of the last byte, so one byte 0xA0 with a count of 3 gives "101".
std::string bitsOf(const BitWriter& w)
{
    std::string s;
    for (int64_t i = 0; i < w.bitCount(); ++i)
        s += ((w.bytes()[static_cast<size_t>(i >> 3)] >> (7 - (i & 7))) & 1) ? '1' : '0';
    return s;
}

// Holds the table by reference, with the value count and offset it must report; name only labels
// the trace.
struct NamedTable {
    const char* name;
    const HuffmanTable& table;
    int count;
    int offset;
};

// Decodes a string of codewords by walking prefixes, as a decoder would.
std::vector<int> decodeAll(const HuffmanTable& table, const std::string& bits)
{
    // Maps each codeword, spelt out as a string, to its value; emplace keeps the first value if
    // two values shared a word.
    std::map<std::string, int> words;
    for (int v = table.minValue(); v <= table.maxValue(); ++v) {
        const HuffmanCode& c = table.code(v);
        std::string word;
        // Spells the code from bit length-1 down to bit 0, the same order BitWriter emits.
        for (int i = c.length - 1; i >= 0; --i)
            word += ((c.code >> i) & 1) ? '1' : '0';
        words.emplace(word, v);
    }
    std::vector<int> values;
    std::string current;
    // Greedy matching is only correct for a prefix-free code; bits left in current at the end mean
    // the stream ended mid-codeword.
    for (char b : bits) {
        current += b;
        const auto found = words.find(current);
        if (found != words.end()) {
            values.push_back(found->second);
            current.clear();
        }
    }
    EXPECT_TRUE(current.empty());
    return values;
}

} // namespace

TEST(HeAacHuffmanTables, AreCompletePrefixCodesOfTheExpectedSize)
{
    using namespace sbr_huffman;
    using namespace ps_huffman;
    const std::vector<NamedTable> tables {
        { "t_env_1_5", envelopeLevel15Time, 121, 60 },
        { "f_env_1_5", envelopeLevel15Frequency, 121, 60 },
        { "t_bal_1_5", envelopeBalance15Time, 49, 24 },
        { "f_bal_1_5", envelopeBalance15Frequency, 49, 24 },
        { "t_env_3_0", envelopeLevel30Time, 63, 31 },
        { "f_env_3_0", envelopeLevel30Frequency, 63, 31 },
        { "t_bal_3_0", envelopeBalance30Time, 25, 12 },
        { "f_bal_3_0", envelopeBalance30Frequency, 25, 12 },
        { "t_noise", noiseLevelTime, 63, 31 },
        { "t_noise_bal", noiseBalanceTime, 25, 12 },
        { "iid_df", iidDefaultFrequency, 29, 14 },
        { "iid_dt", iidDefaultTime, 29, 14 },
        { "iid_fine_df", iidFineFrequency, 61, 30 },
        { "iid_fine_dt", iidFineTime, 61, 30 },
        { "icc_df", iccFrequency, 15, 7 },
        { "icc_dt", iccTime, 15, 7 },
        { "ipd_df", ipdFrequency, 8, 0 },
        { "ipd_dt", ipdTime, 8, 0 },
        { "opd_df", opdFrequency, 8, 0 },
        { "opd_dt", opdTime, 8, 0 },
    };
    for (const NamedTable& t : tables) {
        SCOPED_TRACE(t.name);
        EXPECT_EQ(t.table.count(), t.count);
        EXPECT_EQ(t.table.offset(), t.offset);
        // Kraft sum exactly 1 (a complete code), in units of 2^-32.
        uint64_t kraft = 0;
        for (int v = t.table.minValue(); v <= t.table.maxValue(); ++v) {
            // ASSERT, not EXPECT: a length of 0 or above 32 would make the shift below exceed 32
            // bits and corrupt the sum.
            ASSERT_GT(t.table.length(v), 0);
            ASSERT_LE(t.table.length(v), 32);
            // A length-L code adds 2^(32-L); lengths 1, 2, 2 give 2^31 + 2^30 + 2^30 = 2^32, a
            // complete code.
            kraft += uint64_t { 1 } << (32 - t.table.length(v));
        }
        EXPECT_EQ(kraft, uint64_t { 1 } << 32);
        // Every value survives a round trip through the code.
        BitWriter w;
        std::vector<int> values;
        // Values go in ascending order, so the decoded list must equal this vector exactly.
        for (int v = t.table.minValue(); v <= t.table.maxValue(); ++v) {
            values.push_back(v);
            w.write(t.table.code(v));
        }
        EXPECT_EQ(decodeAll(t.table, bitsOf(w)), values);
    }
}

// A few codewords checked against the reference tables by value.
TEST(HeAacHuffmanTables, MatchReferenceCodewords)
{
    struct Row {
        const HuffmanTable& table;
        int value;
        uint32_t code;
        int length;
    };
    const std::vector<Row> rows {
        { sbr_huffman::envelopeLevel15Time, -60, 262102, 18 },
        { sbr_huffman::envelopeLevel15Time, 0, 0, 2 },
        { ps_huffman::iidFineTime, 0, 1, 1 },
        { sbr_huffman::envelopeLevel30Frequency, 0, 0, 1 },
        { sbr_huffman::noiseLevelTime, 0, 0, 1 },
        { ps_huffman::iidDefaultFrequency, -14, 131067, 17 },
        { ps_huffman::iidDefaultFrequency, 0, 0, 1 },
        { ps_huffman::iccTime, 0, 0, 1 },
    };
    for (const Row& r : rows) {
        EXPECT_EQ(r.table.code(r.value).code, r.code);
        EXPECT_EQ(r.table.length(r.value), r.length);
    }
}

TEST(HeAacBitWriter, WritesMostSignificantBitFirstAndCopiesUnalignedRuns)
{
    BitWriter a;
    a.write(0b101, 3);
    // After 3 bits, the 16 bits of 0xABCD are not byte-aligned, so the writer must split them
    // across three bytes.
    a.write(0xABCD, 16);
    EXPECT_EQ(bitsOf(a),
        "101"
        "1010101111001101");
    BitWriter b;
    b.write(1, 1);
    // append copies a's 19 bits starting at b's second bit, again off the byte grid; 20 bits then
    // pad with 4 zeros to 24.
    b.append(a);
    b.alignToByte();
    EXPECT_EQ(bitsOf(b),
        "1101"
        "1010101111001101"
        "0000");
    // 1101 1010 1011 1100 1101 0000 read as bytes is 0xDA, 0xBC, 0xD0.
    EXPECT_EQ(b.bytes(), (std::vector<uint8_t> { 0xDA, 0xBC, 0xD0 }));
}

TEST(HeAacAudioSpecificConfig, MatchesTheDecoderCheckedExamples)
{
    struct Case {
        SbrSignalling signalling;
        int outputRate;
        int channels;
        bool ps;
        std::vector<uint8_t> bytes;
    };
    const std::vector<Case> cases {
        { SbrSignalling::Hierarchical, 44100, 1, false, { 0x2B, 0x8A, 0x08, 0x00 } },
        { SbrSignalling::Hierarchical, 48000, 2, false, { 0x2B, 0x11, 0x88, 0x00 } },
        { SbrSignalling::Hierarchical, 44100, 1, true, { 0xEB, 0x8A, 0x08, 0x00 } },
        { SbrSignalling::Hierarchical, 48000, 1, true, { 0xEB, 0x09, 0x88, 0x00 } },
        { SbrSignalling::BackwardCompatible, 44100, 1, true,
            { 0x13, 0x88, 0x56, 0xE5, 0xA5, 0x48, 0x80 } },
        { SbrSignalling::BackwardCompatible, 48000, 2, false, { 0x13, 0x10, 0x56, 0xE5, 0x98 } },
        // Mono with PS marked absent: the example above with the last flag cleared.
        { SbrSignalling::BackwardCompatible, 44100, 1, false,
            { 0x13, 0x88, 0x56, 0xE5, 0xA5, 0x48, 0x00 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.outputRate << " " << c.channels << " " << c.ps);
        // The config depends only on the signalling mode, output rate, channel count and PS flag.
        EXPECT_EQ(makeAudioSpecificConfig(c.signalling, c.outputRate, c.channels, c.ps), c.bytes);
    }
}

TEST(HeAacFillElement, GoesBetweenTheChannelElementAndEnd)
{
    // A made-up frame: 10 element bits, END (111), zero padding.
    const std::vector<uint8_t> packet { 0b10110011, 0b01111000 };
    BitWriter sbr;
    sbr.write(0b1011, 4);
    // The count of 1 byte covers the 4-bit extension type plus the 4 payload bits.
    const auto out = insertSbrFillElement(packet, sbr);
    ASSERT_TRUE(out.has_value());
    BitWriter written;
    written.writeBits(out->data(), static_cast<int64_t>(out->size()) * 8);
    // element | FIL, count 1 | type 13, payload, no fill | END | padding
    EXPECT_EQ(bitsOf(written),
        "1011001101"
        "110"
        "0001"
        "1101"
        "1011"
        "111"
        "0000");

    // Long payloads use the escaped count: 20 bytes → count 15, esc 6.
    BitWriter big;
    // 19 payload bytes plus the 4-bit type round up to 20 bytes, more than the 4-bit count can
    // hold, so count 15 and an 8-bit escape of 6 give 15 + 6 - 1 = 20.
    for (int i = 0; i < 19; ++i)
        big.write(0xFF, 8);
    const auto escaped = insertSbrFillElement(packet, big);
    ASSERT_TRUE(escaped.has_value());
    BitWriter e;
    // Only the first 25 bits are read back: 10 element bits, the 3-bit FIL id, the count and the
    // escape byte.
    e.writeBits(escaped->data(), 10 + 3 + 4 + 8);
    EXPECT_EQ(bitsOf(e),
        "1011001101"
        "110"
        "1111"
        "00000110");

    // An input of two zero bytes yields an empty optional instead of a packet.
    EXPECT_FALSE(insertSbrFillElement({ 0x00, 0x00 }, sbr).has_value());
}
