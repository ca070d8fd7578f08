#pragma once

#include <QColor>
#include <QIcon>

namespace Quorvane
{

// The symbols of the preset manager window ("plus", "minus",
// "arrow.clockwise", "music.note", "video", "slider.horizontal.3").
//
// An untinted symbol comes from the desktop's icon theme when it has one,
// else from a small built-in drawing in `colour`. A tinted symbol is always
// the built-in drawing, since theme icons cannot take a tint.
QIcon presetManagerSymbol(const QString& symbolName, const QColor& colour, bool tinted = false);

} // namespace Quorvane
