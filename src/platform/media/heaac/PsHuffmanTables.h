#pragma once

#include "platform/media/heaac/HeAacHuffmanTable.h"

// The parametric-stereo Huffman tables, each for deltas along frequency or
// along time.
namespace platform::media::heaac::ps_huffman
{

extern const HuffmanTable iidDefaultFrequency;
extern const HuffmanTable iidDefaultTime;
extern const HuffmanTable iidFineFrequency;
extern const HuffmanTable iidFineTime;
extern const HuffmanTable iccFrequency;
extern const HuffmanTable iccTime;
extern const HuffmanTable ipdFrequency;
extern const HuffmanTable ipdTime;
extern const HuffmanTable opdFrequency;
extern const HuffmanTable opdTime;

} // namespace platform::media::heaac::ps_huffman
