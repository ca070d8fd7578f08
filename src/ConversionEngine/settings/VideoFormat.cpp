/*
 * Derives a video container's file extension from its raw label and picks its muxer name.
 */
#include "ConversionEngine/settings/VideoFormat.h"

namespace ConversionEngine
{

QString fileExtension(VideoFormat format)
{
    return rawValue(format).toLower();
}

QString fileType(VideoFormat format)
{
    return format == VideoFormat::mov ? QStringLiteral("mov") : QStringLiteral("mp4");
}

} // namespace ConversionEngine
