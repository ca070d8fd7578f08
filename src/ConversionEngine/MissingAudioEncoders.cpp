/*
 * Refuses the two HE-AAC codecs up front by throwing codecNotSupported with the codec's raw value;
 * every other codec passes.
 */
#include "ConversionEngine/MissingAudioEncoders.h"

#include "ConversionEngine/ConversionError.h"

namespace ConversionEngine
{

bool isEncoderMissing(AudioCodec codec)
{
    return codec == AudioCodec::heAac || codec == AudioCodec::heAacV2;
}

void checkEncoderAvailable(AudioCodec codec)
{
    if (isEncoderMissing(codec))
        throw ConversionError::codecNotSupported(rawValue(codec));
}

} // namespace ConversionEngine
