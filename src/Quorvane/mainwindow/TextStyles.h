#pragma once

#include <QColor>
#include <QFont>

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

} // namespace Quorvane::TextStyles
