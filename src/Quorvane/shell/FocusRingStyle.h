#pragma once

#include <QProxyStyle>

namespace Quorvane
{

// The program's style: Fusion, with focus that can be seen. Fusion marks
// keyboard focus with a faint outline or a one-pixel change of a frame's
// colour; here every focused control (button, check box, picker, slider,
// field, list row) also gets a 2-point ring that keeps at least 3:1 against
// what surrounds it, and an unchecked check box keeps a frame that can be
// seen on a dark card.
class FocusRingStyle : public QProxyStyle
{
    Q_OBJECT

public:
    FocusRingStyle();

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
        const QWidget* widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
        QPainter* painter, const QWidget* widget = nullptr) const override;
};

} // namespace Quorvane
