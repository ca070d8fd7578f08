#pragma once

#include "platform/media/heaac/HeAacHuffmanTable.h"

// The SBR envelope and noise-floor Huffman tables: level and balance, at
// 1.5 dB and 3.0 dB steps, coded along time or frequency. Noise floors use the
// 3.0 dB envelope tables for frequency deltas.
namespace platform::media::heaac::sbr_huffman
{

extern const HuffmanTable envelopeLevel15Time;
extern const HuffmanTable envelopeLevel15Frequency;
extern const HuffmanTable envelopeBalance15Time;
extern const HuffmanTable envelopeBalance15Frequency;
extern const HuffmanTable envelopeLevel30Time;
extern const HuffmanTable envelopeLevel30Frequency;
extern const HuffmanTable envelopeBalance30Time;
extern const HuffmanTable envelopeBalance30Frequency;
extern const HuffmanTable noiseLevelTime;
extern const HuffmanTable noiseBalanceTime;

} // namespace platform::media::heaac::sbr_huffman
