#pragma once

#include <QSize>

class QWidget;

namespace Quorvane
{

// The main window takes 80 % of its screen's free area, kept between
// 900 × 600 and 2000 × 1400.
inline constexpr QSize mainWindowMinimumSize { 900, 600 };
inline constexpr QSize mainWindowMaximumSize { 2000, 1400 };

// The main window's content size for a screen whose free area (without
// panels and docks) is `availableSize`.
QSize sizeMainWindow(const QSize& availableSize);

// Sizes `window` for its screen (or the primary screen), sets its minimum
// and maximum sizes and centres it on that screen. Without any screen the
// window keeps its size.
void sizeAndCentreMainWindow(QWidget& window);

} // namespace Quorvane
