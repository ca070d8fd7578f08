#pragma once

#include "ConversionEngine/AudioCodec.h"

namespace ConversionEngine
{

// Codecs that the settings offer but this build cannot encode yet. The audio
// converter asks before it opens anything, so that such a request fails at
// once with codecNotSupported and leaves no file behind, instead of failing
// when the writer opens its encoder.
//
// HE-AAC and HE-AAC v2 are listed until our own SBR encoder is in place;
// remove them here (and nowhere else) once it is.
bool isEncoderMissing(AudioCodec codec);

// Throws codecNotSupported with the codec's name ("HE-AAC", "HE-AAC v2")
// when isEncoderMissing(codec).
void checkEncoderAvailable(AudioCodec codec);

} // namespace ConversionEngine
