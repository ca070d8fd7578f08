#pragma once

#include "ConversionEngine/settings/AudioSettings.h"

#include <optional>

namespace ConversionEngine
{

// How a video output's sound is made.
struct VideoSoundSettings {
    // Copy the source's sound packets unchanged. A container that cannot hold
    // the source's codec gets the default AAC instead.
    bool passthrough = false;
    // Re-encode with these choices: codec, rate, depth or bit rate, and level
    // target, as an audio output would. Absent: AAC at 128 kbit/s per
    // channel, levels untouched.
    std::optional<AudioSettings> encoding;
};

} // namespace ConversionEngine
