/*
 * Draws named symbols as vector strokes into a transparent pixmap. symbolPixmap sets up a
 * double-density pixmap and a painter scaled from the 24-unit grid to the requested size.
 * drawSymbol then matches the name against a fixed set of strings and strokes the shapes in the
 * given colour. The filled symbols draw their mark in white on a solid disc.
 */
#include "Quorvane/progress/SymbolIcon.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace Quorvane
{

namespace
{

// Every symbol is drawn on a 24 × 24 grid, scaled to the asked size.
void drawSymbol(QPainter& p, const QString& name, const QColor& color)
{
    // Outline symbols use this 2-unit stroke; the white pen is slightly heavier so marks read
    // clearly against the filled disc.
    QPen line(color, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    QPen white(Qt::white, 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    const QRectF disc(2, 2, 20, 20);
    // Fills the disc with the symbol colour, then clears the brush and leaves the white pen
    // active, so the strokes that follow draw white marks without filling anything.
    const auto filledDisc = [&] {
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawEllipse(disc);
        p.setBrush(Qt::NoBrush);
        p.setPen(white);
    };

    if (name == QLatin1String("checkmark.circle.fill")) {
        filledDisc();
        p.drawPolyline(QPolygonF { { 7, 12.5 }, { 10.5, 16 }, { 17, 8.5 } });
    } else if (name == QLatin1String("xmark.circle.fill")) {
        filledDisc();
        p.drawLine(QPointF(8, 8), QPointF(16, 16));
        p.drawLine(QPointF(16, 8), QPointF(8, 16));
    } else if (name == QLatin1String("minus.circle.fill")) {
        filledDisc();
        p.drawLine(QPointF(7, 12), QPointF(17, 12));
    } else if (name == QLatin1String("pause.circle.fill")) {
        filledDisc();
        p.drawLine(QPointF(9.5, 8), QPointF(9.5, 16));
        p.drawLine(QPointF(14.5, 8), QPointF(14.5, 16));
    } else if (name == QLatin1String("clock") || name == QLatin1String("timer")) {
        p.setPen(line);
        p.drawEllipse(disc.adjusted(1, 1, -1, -1));
        p.drawPolyline(QPolygonF { { 12, 6.5 }, { 12, 12 }, { 16, 14 } });
        // The timer is the clock plus a short bar above the dial.
        if (name == QLatin1String("timer"))
            p.drawLine(QPointF(10, 1.5), QPointF(14, 1.5));
    } else if (name == QLatin1String("gearshape.2")) {
        p.setPen(line);
        // Eight teeth at 45-degree steps, each a stroke from radius 7 to radius 10 around the
        // centre at 12, 12.
        for (int tooth = 0; tooth < 8; ++tooth) {
            const double angle = tooth * M_PI / 4;
            p.drawLine(QPointF(12 + 7 * std::cos(angle), 12 + 7 * std::sin(angle)),
                QPointF(12 + 10 * std::cos(angle), 12 + 10 * std::sin(angle)));
        }
        p.drawEllipse(QRectF(5, 5, 14, 14));
        p.drawEllipse(QRectF(9.5, 9.5, 5, 5));
    } else if (name == QLatin1String("chart.bar.xaxis")) {
        p.setPen(line);
        p.drawLine(QPointF(3, 21), QPointF(21, 21));
        p.drawLine(QPointF(7, 18), QPointF(7, 12));
        p.drawLine(QPointF(12, 18), QPointF(12, 5));
        p.drawLine(QPointF(17, 18), QPointF(17, 9));
    } else if (name == QLatin1String("chart.line.uptrend.xyaxis")) {
        p.setPen(line);
        p.drawPolyline(QPolygonF { { 3, 3 }, { 3, 21 }, { 21, 21 } });
        p.drawPolyline(QPolygonF { { 6, 17 }, { 11, 11 }, { 14, 14 }, { 20, 6 } });
    } else if (name == QLatin1String("speedometer")) {
        p.setPen(line);
        // Arc angles are in sixteenths of a degree, so 0 to 180 × 16 draws the upper half of the
        // circle.
        p.drawArc(QRectF(2, 4, 20, 20), 0, 180 * 16);
        p.drawLine(QPointF(12, 14), QPointF(17, 8));
    } else if (name == QLatin1String("memorychip")) {
        p.setPen(line);
        p.drawRoundedRect(QRectF(5, 5, 14, 14), 2, 2);
        // Three pins on each side, at 8, 12 and 16 along each edge.
        for (int pin = 0; pin < 3; ++pin) {
            const double at = 8 + pin * 4;
            p.drawLine(QPointF(at, 2), QPointF(at, 5));
            p.drawLine(QPointF(at, 19), QPointF(at, 22));
            p.drawLine(QPointF(2, at), QPointF(5, at));
            p.drawLine(QPointF(19, at), QPointF(22, at));
        }
    } else if (name == QLatin1String("arrow.down.circle")) {
        p.setPen(line);
        p.drawEllipse(disc.adjusted(1, 1, -1, -1));
        p.drawLine(QPointF(12, 7), QPointF(12, 17));
        p.drawPolyline(QPolygonF { { 8, 13 }, { 12, 17 }, { 16, 13 } });
    } else if (name == QLatin1String("exclamationmark.triangle")) {
        p.setPen(line);
        p.drawPolygon(QPolygonF { { 12, 3 }, { 22, 21 }, { 2, 21 } });
        p.drawLine(QPointF(12, 9), QPointF(12, 15));
        p.drawPoint(QPointF(12, 18));
    } else if (name == QLatin1String("chevron.down")) {
        p.setPen(line);
        p.drawPolyline(QPolygonF { { 6, 9 }, { 12, 15 }, { 18, 9 } });
    } else if (name == QLatin1String("chevron.up")) {
        p.setPen(line);
        p.drawPolyline(QPolygonF { { 6, 15 }, { 12, 9 }, { 18, 15 } });
    } else {
        // Names that match none of the cases above land here and get a small solid dot.
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawEllipse(QRectF(7, 7, 10, 10));
    }
}

} // namespace

QPixmap symbolPixmap(const QString& name, const QColor& color, int size)
{
    // Rendering at twice the size keeps strokes sharp on high-density screens; the device pixel
    // ratio makes the pixmap report its logical size, and the painter works in logical units.
    const qreal ratio = 2;
    QPixmap pixmap(QSize(size, size) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // Maps the 24-unit grid to the logical size: at size 16 the factor is 16/24, so the grid
    // centre 12 lands at 8.
    painter.scale(size / 24.0, size / 24.0);
    drawSymbol(painter, name, color);
    return pixmap;
}

} // namespace Quorvane
