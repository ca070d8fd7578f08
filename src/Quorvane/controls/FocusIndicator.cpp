#include "Quorvane/controls/FocusIndicator.h"

#include "Quorvane/controls/TextStyles.h"

#include <QEvent>
#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace Quorvane
{

namespace
{

double linearChannel(double value)
{
    return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
}

double relativeLuminance(const QColor& colour)
{
    const QColor rgb = colour.toRgb();
    return 0.2126 * linearChannel(rgb.redF()) + 0.7152 * linearChannel(rgb.greenF())
        + 0.0722 * linearChannel(rgb.blueF());
}

// The lit top of a raised button's face: Fusion paints buttons, pickers and
// spin boxes in a gradient from their button colour lightened (darker
// colours more) and a little desaturated, then lightened by another quarter.
// On a dark palette that face is well lighter than the button colour itself.
QColor raisedFaceTop(const QPalette& palette)
{
    QColor face = palette.color(QPalette::Button);
    face = face.lighter(100 + std::max(1, (180 - qGray(face.rgb())) / 6));
    face.setHsv(face.hue(), int(face.saturation() * 0.75), face.value());
    return face.darker(104).lighter(124);
}

QList<QColor> surfaces(const QPalette& palette)
{
    return { palette.color(QPalette::Window), palette.color(QPalette::Base),
        palette.color(QPalette::Button), raisedFaceTop(palette),
        TextStyles::surfaceColor(palette) };
}

double leastContrast(const QColor& colour, const QList<QColor>& against)
{
    double least = 21;
    for (const QColor& surface : against)
        least = std::min(least, contrastRatio(colour, surface));
    return least;
}

QColor mixed(const QColor& from, const QColor& to, double share)
{
    return QColor::fromRgbF(float(from.redF() + (to.redF() - from.redF()) * share),
        float(from.greenF() + (to.greenF() - from.greenF()) * share),
        float(from.blueF() + (to.blueF() - from.blueF()) * share));
}

// Qt clears the window's "keyboard focus changed" mark each time the window
// is shown; it is set again right after.
class FocusShownOnOpening : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && watched == parent())
            static_cast<QWidget*>(watched)->setAttribute(Qt::WA_KeyboardFocusChange);
        return false;
    }
};

} // namespace

double contrastRatio(const QColor& first, const QColor& second)
{
    const double a = relativeLuminance(first);
    const double b = relativeLuminance(second);
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

QColor focusIndicatorColor(const QPalette& palette)
{
    const QList<QColor> against = surfaces(palette);
    const QColor accent = TextStyles::accentColor();
    if (leastContrast(accent, against) >= minimumIndicatorContrast)
        return accent;
    // On dark surfaces the accent is lightened towards white, on light ones
    // darkened towards black, in small steps until it stands out enough.
    const bool darkSurfaces = relativeLuminance(palette.color(QPalette::Window)) < 0.18;
    const QColor target = darkSurfaces ? QColor(Qt::white) : QColor(Qt::black);
    for (int step = 1; step <= 20; ++step) {
        const QColor candidate = mixed(accent, target, step / 20.0);
        if (leastContrast(candidate, against) >= minimumIndicatorContrast)
            return candidate;
    }
    return target;
}

QColor controlOutlineColor(const QPalette& palette)
{
    const QList<QColor> against = surfaces(palette);
    QColor outline = palette.color(QPalette::PlaceholderText);
    const bool darkSurfaces = relativeLuminance(palette.color(QPalette::Window)) < 0.18;
    const QColor target = darkSurfaces ? QColor(Qt::white) : QColor(Qt::black);
    for (int step = 1; leastContrast(outline, against) < minimumIndicatorContrast && step <= 20;
         ++step)
        outline = mixed(palette.color(QPalette::PlaceholderText), target, step / 20.0);
    return outline;
}

void showFocusFromTheStart(QWidget* window)
{
    window->installEventFilter(new FocusShownOnOpening(window));
    if (window->isVisible())
        window->setAttribute(Qt::WA_KeyboardFocusChange);
}

void drawFocusRing(QPainter* painter, const QRectF& rect, const QColor& colour, qreal radius)
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setBrush(Qt::NoBrush);
    painter->setPen(QPen(colour, 2));
    painter->drawRoundedRect(rect.adjusted(1, 1, -1, -1), radius, radius);
    painter->restore();
}

} // namespace Quorvane
