/*
 * Gives each interlacing mode its raw text as its label and a fixed sentence as its description.
 */
#include "ConversionEngine/settings/InterlacingHandlingMode.h"

namespace ConversionEngine
{

QString displayName(InterlacingHandlingMode mode)
{
    return rawValue(mode);
}

QString description(InterlacingHandlingMode mode)
{
    switch (mode) {
    case InterlacingHandlingMode::keepOriginal:
        return QStringLiteral("Preserve the original interlaced format when the output codec "
                              "supports it (MOV, MXF, AVI)");
    case InterlacingHandlingMode::makeProgressive:
        return QStringLiteral("Convert interlaced content to progressive using deinterlacing");
    }
    // Reached only for a value outside the enum, giving an empty string.
    return {};
}

} // namespace ConversionEngine
