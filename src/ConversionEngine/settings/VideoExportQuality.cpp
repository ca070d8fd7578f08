/*
 * Maps each export quality to the preset name passed to the export session; a value outside the
 * four cases yields an empty string.
 */
#include "ConversionEngine/settings/VideoExportQuality.h"

namespace ConversionEngine
{

QString exportPreset(VideoExportQuality quality)
{
    switch (quality) {
    case VideoExportQuality::highest:
        return QStringLiteral("HighestQuality");
    case VideoExportQuality::high:
        return QStringLiteral("1920x1080");
    case VideoExportQuality::medium:
        return QStringLiteral("MediumQuality");
    case VideoExportQuality::low:
        return QStringLiteral("LowQuality");
    }
    return {};
}

} // namespace ConversionEngine
