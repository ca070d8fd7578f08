/*
 * Turns a screen's free area into the main window's size, 80 % of each side rounded and kept
 * within the minimum and maximum sizes, then gives a window that size and those limits and centres
 * its frame on the free area.
 */
#include "Quorvane/shell/MainWindowSizing.h"

#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace Quorvane
{

QSize sizeMainWindow(const QSize& availableSize)
{
    // Raised to the minimum first, then lowered to the maximum.
    auto clamp = [](double value, int minimum, int maximum) {
        return std::min(std::max(value, double(minimum)), double(maximum));
    };
    // Each side is clamped on its own: a free area of 1920 × 1080 gives 1536 × 864, while 1000 ×
    // 700 gives 800 × 560, raised to 900 × 600.
    return QSize(int(std::lround(clamp(0.8 * availableSize.width(), mainWindowMinimumSize.width(),
                     mainWindowMaximumSize.width()))),
        int(std::lround(clamp(0.8 * availableSize.height(), mainWindowMinimumSize.height(),
            mainWindowMaximumSize.height()))));
}

void sizeAndCentreMainWindow(QWidget& window)
{
    QScreen* screen = window.screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (screen) {
        const QRect available = screen->availableGeometry();
        window.setMinimumSize(mainWindowMinimumSize);
        window.setMaximumSize(mainWindowMaximumSize);
        window.resize(sizeMainWindow(available.size()));
        // The frame, title bar included, is what gets centred.
        QRect frame = window.frameGeometry();
        frame.moveCenter(available.center());
        window.move(frame.topLeft());
    }
}

} // namespace Quorvane
