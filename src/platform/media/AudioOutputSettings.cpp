/*
 * Gives each AudioCodec the name shown to people; a value outside the enumerators falls out of the
 * switch and gets an empty string.
 */
#include "platform/media/AudioOutputSettings.h"

namespace platform::media
{

QString displayName(AudioCodec codec)
{
    switch (codec) {
    case AudioCodec::pcm:
        return QStringLiteral("PCM");
    case AudioCodec::aac:
        return QStringLiteral("AAC");
    case AudioCodec::alac:
        return QStringLiteral("ALAC");
    case AudioCodec::heAac:
        return QStringLiteral("HE-AAC");
    case AudioCodec::heAacV2:
        return QStringLiteral("HE-AAC v2");
    }
    return {};
}

} // namespace platform::media
