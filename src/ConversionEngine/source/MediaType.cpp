/*
 * Gives each media kind its display text and a symbol-image name; unknown and any value outside
 * the enum share the question-mark icon.
 */
#include "ConversionEngine/source/MediaType.h"

namespace ConversionEngine
{

QString displayName(MediaType type)
{
    return rawValue(type);
}

QString iconName(MediaType type)
{
    switch (type) {
    case MediaType::video:
        return QStringLiteral("video.fill");
    case MediaType::audio:
        return QStringLiteral("music.note");
    case MediaType::unknown:
        break;
    }
    return QStringLiteral("questionmark.circle");
}

} // namespace ConversionEngine
