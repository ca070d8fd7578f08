#pragma once

#include <QMargins>
#include <QRect>
#include <QSize>

#include <optional>

class QWidget;

namespace Quorvane
{

// Room kept for the window manager's frame, which is unknown until the
// window is mapped: a title bar above, thin borders around.
inline constexpr QMargins assumedWindowFrame { 8, 40, 8, 8 };

// Where the content of a window of content size `wanted` goes on a screen whose free area
// is `available`: centred on `anchor` (the main window's frame) when there
// is one, on the free area otherwise, and moved (then shrunk, never below
// `minimum`) until it and its frame lie inside the free area. Left to the
// window manager, a new window may be placed with its bottom past the
// screen's edge, and the controls there out of reach.
QRect placeWindow(const QSize& wanted, const QSize& minimum, const QRect& available,
    const std::optional<QRect>& anchor, const QMargins& frame = assumedWindowFrame);

// Applies placeWindow to a window about to be shown for the first time,
// anchored on `anchor` when that is visible.
void placeOnScreen(QWidget& window, const QWidget* anchor);

} // namespace Quorvane
