/*
 * Defines the fixed RGB colours of the progress views and maps status colours and conversion
 * phases onto them. forStatus falls back to the palette's placeholder text colour for secondary,
 * so only that case follows the theme. forPhase maps phases in pairs onto one colour each, except
 * verifying, which has yellow to itself.
 */
#include "Quorvane/progress/ProgressColors.h"

namespace Quorvane::ProgressColors
{

using ConversionEngine::ConversionPhase;

QColor blue()
{
    return QColor(0, 122, 255);
}

QColor green()
{
    return QColor(52, 199, 89);
}

QColor red()
{
    return QColor(255, 59, 48);
}

QColor orange()
{
    return QColor(255, 149, 0);
}

QColor yellow()
{
    return QColor(255, 204, 0);
}

QColor purple()
{
    return QColor(175, 82, 222);
}

QColor indigo()
{
    return QColor(88, 86, 214);
}

QColor accent()
{
    return QColor::fromRgbF(0.42f, 0.25f, 0.75f);
}

QColor forStatus(StatusColor color, const QPalette& palette)
{
    switch (color) {
    case StatusColor::blue:
        return blue();
    case StatusColor::green:
        return green();
    case StatusColor::red:
        return red();
    case StatusColor::orange:
        return orange();
    case StatusColor::yellow:
        return yellow();
    case StatusColor::secondary:
        break;
    }
    // Reached for secondary and for any value the switch does not list.
    return palette.color(QPalette::PlaceholderText);
}

QColor forPhase(ConversionPhase phase)
{
    switch (phase) {
    case ConversionPhase::initializing:
    case ConversionPhase::loading:
        return blue();
    case ConversionPhase::analyzing:
    case ConversionPhase::configuring:
        return orange();
    case ConversionPhase::processingVideo:
    case ConversionPhase::encodingFrames:
        return purple();
    case ConversionPhase::processingAudio:
    case ConversionPhase::completed:
        return green();
    case ConversionPhase::finalizing:
    case ConversionPhase::writing:
        return indigo();
    case ConversionPhase::verifying:
        return yellow();
    }
    // Reached only for a phase value outside the listed enumerators, which then shows as blue.
    return blue();
}

} // namespace Quorvane::ProgressColors
