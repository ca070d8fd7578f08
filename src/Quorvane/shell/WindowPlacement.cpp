#include "Quorvane/shell/WindowPlacement.h"

#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace Quorvane
{

QRect placeWindow(const QSize& wanted, const QSize& minimum, const QRect& available,
    const std::optional<QRect>& anchor, const QMargins& frame)
{
    const QRect room = available.marginsRemoved(frame);
    const QSize size(std::max(std::min(wanted.width(), room.width()), minimum.width()),
        std::max(std::min(wanted.height(), room.height()), minimum.height()));
    QRect placed(QPoint(), size);
    placed.moveCenter(anchor ? anchor->center() : room.center());
    // Right and bottom first, so that a window larger than the room keeps
    // its top-left corner (title bar and menus) on screen.
    placed.moveRight(std::min(placed.right(), room.right()));
    placed.moveBottom(std::min(placed.bottom(), room.bottom()));
    placed.moveLeft(std::max(placed.left(), room.left()));
    placed.moveTop(std::max(placed.top(), room.top()));
    return placed;
}

void placeOnScreen(QWidget& window, const QWidget* anchor)
{
    const bool anchored = anchor && anchor->isVisible();
    QScreen* screen = anchored ? anchor->screen() : window.screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // The layout's minimum is only known once it has run.
    if (QLayout* layout = window.layout())
        layout->activate();
    const QSize minimum = window.minimumSize().expandedTo(window.minimumSizeHint());
    const QRect placed
        = placeWindow(window.size().expandedTo(minimum), minimum, screen->availableGeometry(),
            anchored ? std::optional<QRect>(anchor->frameGeometry()) : std::nullopt);
    window.resize(placed.size());
    // A window's position is its frame's.
    window.move(placed.topLeft() - QPoint(assumedWindowFrame.left(), assumedWindowFrame.top()));
}

} // namespace Quorvane
