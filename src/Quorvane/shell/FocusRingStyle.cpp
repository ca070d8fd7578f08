#include "Quorvane/shell/FocusRingStyle.h"

#include "Quorvane/controls/FocusIndicator.h"
#include "Quorvane/controls/TextStyles.h"

#include <QPainter>
#include <QStyleFactory>
#include <QStyleOption>

namespace Quorvane
{

namespace
{

bool showsKeyboardFocus(const QStyleOption* option)
{
    return (option->state & QStyle::State_HasFocus)
        && (option->state & QStyle::State_KeyboardFocusChange);
}

// The focus colour, unless `inside` is too close to it (an accent-filled
// button or a selected row): then white or black, whichever stands out.
QColor ringColour(const QPalette& palette, const QColor& inside)
{
    const QColor focus = focusIndicatorColor(palette);
    if (!inside.isValid() || contrastRatio(focus, inside) >= minimumIndicatorContrast)
        return focus;
    const QColor white(Qt::white);
    const QColor black(Qt::black);
    return contrastRatio(white, inside) >= contrastRatio(black, inside) ? white : black;
}

// A ring drawn inside a button's face touches the face alone, on both sides:
// the accent itself where it stands out on the face (on a white face it does
// far more than the lightened focus colour), else white or black.
QColor insideRingColour(const QColor& face)
{
    const QColor accent = TextStyles::accentColor();
    if (contrastRatio(accent, face) >= minimumIndicatorContrast)
        return accent;
    const QColor white(Qt::white);
    const QColor black(Qt::black);
    return contrastRatio(white, face) >= contrastRatio(black, face) ? white : black;
}

// The ring of a button, picker or spin box: 3 wide from the control's edge.
// Fusion outlines a focused control in a darkened accent that all but
// vanishes on a dark window (1.6:1); the ring covers that outline, so the
// whole indicator stands out against the window as against the face.
void drawControlRing(QPainter* painter, const QRect& rect, const QColor& colour)
{
    drawFocusRing(painter, QRectF(rect), colour);
    drawFocusRing(painter, QRectF(rect).adjusted(1, 1, -1, -1), colour);
}

} // namespace

FocusRingStyle::FocusRingStyle()
    : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion")))
{
}

void FocusRingStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option,
    QPainter* painter, const QWidget* widget) const
{
    switch (element) {
    case PE_FrameFocusRect: {
        // Check box and radio labels, tool buttons, list rows.
        if (!(option->state & State_KeyboardFocusChange))
            return;
        QColor inside;
        if (const auto* focus = qstyleoption_cast<const QStyleOptionFocusRect*>(option))
            inside = focus->backgroundColor;
        drawFocusRing(painter, QRectF(option->rect).adjusted(-1, -1, 1, 1),
            ringColour(option->palette, inside));
        return;
    }
    case PE_PanelButtonCommand: {
        const bool inside = widget && widget->property(focusRingInsideProperty).toBool();
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        if (showsKeyboardFocus(option)) {
            const QColor face = option->palette.color(QPalette::Button);
            if (inside) {
                drawControlRing(painter,
                    option->rect.adjusted(
                        focusRingInset, focusRingInset, -focusRingInset, -focusRingInset),
                    insideRingColour(face));
            } else {
                drawControlRing(painter, option->rect, ringColour(option->palette, face));
            }
        }
        return;
    }
    case PE_PanelLineEdit: {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        // A field inside a spin box has no frame of its own; the box has.
        const auto* frame = qstyleoption_cast<const QStyleOptionFrame*>(option);
        if ((option->state & State_HasFocus) && frame && frame->lineWidth > 0) {
            drawFocusRing(painter, QRectF(option->rect),
                ringColour(option->palette, option->palette.color(QPalette::Base)));
        }
        return;
    }
    case PE_IndicatorCheckBox: {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        // Fusion frames the box in a shade of the window, which all but
        // vanishes on a dark card; the frame is drawn again where Fusion
        // draws it, in a colour that stands out on light and dark alike.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing, true);
        painter->translate(0.5, 0.5);
        painter->setBrush(Qt::NoBrush);
        const bool focused = showsKeyboardFocus(option);
        painter->setPen(QPen(
            focused ? focusIndicatorColor(option->palette) : controlOutlineColor(option->palette),
            focused ? 2 : 1));
        painter->drawRect(option->rect.adjusted(0, 0, -1, -1));
        painter->restore();
        return;
    }
    default:
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }
}

void FocusRingStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
    QPainter* painter, const QWidget* widget) const
{
    QProxyStyle::drawComplexControl(control, option, painter, widget);
    if (!showsKeyboardFocus(option))
        return;
    switch (control) {
    case CC_ComboBox:
    case CC_SpinBox:
        drawControlRing(painter, option->rect,
            ringColour(option->palette, option->palette.color(QPalette::Button)));
        return;
    case CC_Slider: {
        const QRect handle = subControlRect(control, option, SC_SliderHandle, widget);
        drawFocusRing(
            painter, QRectF(handle).adjusted(-2, -2, 2, 2), ringColour(option->palette, {}), 4);
        return;
    }
    default:
        return;
    }
}

} // namespace Quorvane
