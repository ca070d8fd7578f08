#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>

namespace Quorvane::TextStyles
{

// The window's text styles, relative to the application font.
QFont title(); // ×1.7
QFont headline(); // bold, ×1.0
QFont subheadline(); // ×0.85
QFont caption(); // ×0.77
QFont caption2(); // ×0.7

// The interface's accent: pickers, sliders, toggles, bars, the Convert button.
QColor accentColor();

// The fill of cards and the bottom bar: the palette's Base where that is
// lighter than the window (a light appearance), else a shade lighter than
// the window, so that fields and check boxes, which are filled with Base and
// framed in a shade of the window, stand out on a dark card.
QColor surfaceColor(const QPalette& palette);

} // namespace Quorvane::TextStyles
