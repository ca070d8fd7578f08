/*
 * Gives each kind of media-inspection failure a fixed English description, and caches it as UTF-8
 * in the constructor so what() can return it.
 */
#include "ConversionEngine/errors/MediaFileError.h"

namespace ConversionEngine
{

// kind_ is declared before text_, so it is already set when errorDescription runs inside text_'s
// initializer.
MediaFileError::MediaFileError(Kind kind)
    : kind_(kind)
    , text_(errorDescription().toStdString())
{
}

QString MediaFileError::errorDescription() const
{
    switch (kind_) {
    case Kind::emptyFile:
        return QStringLiteral("File is empty or cannot be read");
    case Kind::invalidVideoTrack:
        return QStringLiteral("Invalid or unsupported video track");
    case Kind::invalidAudioTrack:
        return QStringLiteral("Invalid or unsupported audio track");
    case Kind::invalidAudioFormat:
        return QStringLiteral("Invalid audio format");
    case Kind::unsupportedFormat:
        // unsupportedFormat shares the fallback text below with any value that is none of the
        // enumerators.
        break;
    }
    return QStringLiteral("Unsupported media format");
}

} // namespace ConversionEngine
