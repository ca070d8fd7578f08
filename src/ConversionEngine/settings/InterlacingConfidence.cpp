/*
 * Labels a detection confidence with its raw text and picks a colour name for it, from green for
 * certain to blue for progressive.
 */
#include "ConversionEngine/settings/InterlacingConfidence.h"

namespace ConversionEngine
{

QString displayName(InterlacingConfidence confidence)
{
    return rawValue(confidence);
}

QString color(InterlacingConfidence confidence)
{
    switch (confidence) {
    case InterlacingConfidence::certain:
        return QStringLiteral("green");
    case InterlacingConfidence::likely:
        return QStringLiteral("yellow");
    case InterlacingConfidence::uncertain:
        return QStringLiteral("orange");
    case InterlacingConfidence::progressive:
        return QStringLiteral("blue");
    }
    // Empty only for a value outside the enum.
    return {};
}

} // namespace ConversionEngine
