#pragma once

#include <cstdint>
#include <vector>

namespace platform::media::heaac
{

// How the stream announces SBR (and PS) in its AudioSpecificConfig.
enum class SbrSignalling {
    // Object type 5 (SBR) or 29 (PS) first, then the core's AAC-LC config.
    Hierarchical,
    // A plain AAC-LC config followed by the SBR sync extension and, for a mono
    // core, the PS sync extension. FFmpeg needs the latter (with PS marked
    // absent) to decode a mono HE-AAC stream as one channel.
    BackwardCompatible,
};

// Sampling-frequency index of `rate`, or 15 when the rate has none.
int samplingFrequencyIndex(int rate);

// The AudioSpecificConfig of an HE-AAC stream with an AAC-LC core at half
// `outputRate` and `coreChannels` channels (channelConfiguration). With
// `parametricStereo` the core must be mono.
std::vector<uint8_t> makeAudioSpecificConfig(
    SbrSignalling signalling, int outputRate, int coreChannels, bool parametricStereo);

} // namespace platform::media::heaac
