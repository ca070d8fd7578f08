#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>

class QPainter;
class QRectF;

namespace Quorvane
{

// The symbols every window shows, by the symbol names of the window's design
// ("video", "gear", "checkmark.circle.fill", …), drawn from one table so a
// symbol looks the same wherever it appears. Marks inside filled discs are
// cut out, so the background shows through them. A name the table lacks
// draws a plain dot (pixmaps, painting) or gives a null icon.

// The symbol in `colour` (its alpha is the symbol's opacity), sharp at any
// size it is drawn at; on selected rows in `selectedColour` when given (the
// highlighted-text colour, since the row's background is the highlight).
QIcon symbolIcon(
    const QString& name, const QColor& colour, const QColor& selectedColour = QColor());

// The desktop icon theme's icon for the symbol when the theme has one, else
// symbolIcon(name, colour). Theme icons cannot take a tint, so tinted
// symbols use symbolIcon.
QIcon themedSymbolIcon(const QString& name, const QColor& colour);

// The symbol `size` points square, at the application's pixel ratio.
QPixmap symbolPixmap(const QString& name, const QColor& colour, int size);

// Draws the symbol into `box` (centred, square) with the painter's opacity.
void paintSymbol(QPainter& painter, const QRectF& box, const QString& name, const QColor& colour);

} // namespace Quorvane
