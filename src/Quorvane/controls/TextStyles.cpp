/*
 * Derives the window's fonts from the application font by scaling its point size, and picks the
 * accent and card colours; each call builds a fresh value from the current application font or the
 * given palette.
 */
#include "Quorvane/controls/TextStyles.h"

#include <QApplication>

namespace Quorvane::TextStyles
{

namespace
{
QFont scaled(double factor, bool bold = false)
{
    QFont font = QApplication::font();
    // For a 10 pt application font, title gives 17 pt and caption 7.7 pt.
    font.setPointSizeF(font.pointSizeF() * factor);
    font.setBold(bold);
    return font;
}
} // namespace

QFont title()
{
    return scaled(1.7);
}

QFont headline()
{
    return scaled(1.0, true);
}

QFont subheadline()
{
    return scaled(0.85);
}

QFont caption()
{
    return scaled(0.77);
}

QFont caption2()
{
    return scaled(0.7);
}

QColor accentColor()
{
    return QColor::fromRgbF(0.42f, 0.25f, 0.75f);
}

QColor surfaceColor(const QPalette& palette)
{
    const QColor base = palette.color(QPalette::Base);
    const QColor window = palette.color(QPalette::Window);
    if (base.lightness() >= window.lightness())
        return base;
    return window.lighter(125);
}

} // namespace Quorvane::TextStyles
