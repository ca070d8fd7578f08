#pragma once

#include "ConversionEngine/settings/AudioBitrate.h"
#include "ConversionEngine/settings/AudioCodec.h"
#include "ConversionEngine/settings/AudioLevelTarget.h"
#include "ConversionEngine/settings/BitDepth.h"
#include "ConversionEngine/settings/SampleRate.h"

#include <optional>

namespace ConversionEngine
{

// One audio output's choices, handed to the audio converter. Which fields
// apply depends on the codec; the converter decides.
struct AudioSettings {
    AudioCodec codec;
    SampleRate sampleRate;
    std::optional<BitDepth> bitDepth; // absent: no depth chosen
    std::optional<AudioBitrate> bitrate; // absent: no rate chosen
    AudioLevelTarget levelProcessing;
};

} // namespace ConversionEngine
