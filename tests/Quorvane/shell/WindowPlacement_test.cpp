/*
 * Tests placeWindow, which takes a wanted size, a minimum size, an available area, an optional
 * anchor and the frame margins, and returns a geometry. The window is centred on the anchor's
 * centre, or else on the area with the frame margins removed, then shrunk down to no less than its
 * minimum and moved so it stays inside that room. A second test opens real windows through a
 * WindowManager on the primary screen, with content taller than the default sizes, and checks that
 * the frame stays within the screen.
 */
#include "Quorvane/shell/WindowPlacement.h"

#include "Quorvane/shell/WindowManager.h"
#include "Quorvane/shell/WindowScene.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <gtest/gtest.h>

using namespace Quorvane;

// Found through QRect's namespace, the global one; internal to this file.
static std::ostream& operator<<(std::ostream& out, const QRect& rect)
{
    // Google Test uses this to print QRect values in failed comparisons of placeWindow results and
    // in the "at" message below.
    return out << rect.x() << "," << rect.y() << " " << rect.width() << "x" << rect.height();
}

TEST(WindowPlacement, CentredOnTheMainWindowAndKeptInsideTheFreeArea)
{
    const QRect screen(0, 0, 1920, 1080);
    // The margins are the room kept around the window: 8 on each side and 40 on top for the title
    // bar.
    const QMargins frame(8, 40, 8, 8);
    struct Case {
        const char* what;
        QSize wanted;
        QSize minimum;
        QRect available;
        std::optional<QRect> anchor;
        QRect expected;
    };
    const Case cases[] = {
        { "centred on the main window", { 700, 580 }, { 700, 550 }, screen,
            QRect(460, 190, 1000, 700), { 610, 250, 700, 580 } },
        { "a low main window pushes it up, not off the bottom", { 700, 580 }, { 700, 550 }, screen,
            QRect(100, 700, 1000, 700), { 250, 492, 700, 580 } },
        { "and a high one down, below the title bar's room", { 600, 720 }, { 400, 400 }, screen,
            QRect(1500, -300, 400, 300), { 1312, 40, 600, 720 } },
        { "without a main window, centred on the free area", { 480, 520 }, { 480, 480 },
            QRect(0, 32, 1920, 1048), std::nullopt, { 720, 312, 480, 520 } },
        { "too tall for a small screen: shrunk to fit", { 600, 720 }, { 400, 400 },
            QRect(0, 0, 1024, 600), std::nullopt, { 212, 40, 600, 552 } },
        { "never below its minimum: the top-left stays on screen", { 700, 700 }, { 700, 650 },
            QRect(0, 0, 1024, 600), std::nullopt, { 162, 40, 700, 650 } },
        { "a second screen's free area", { 480, 480 }, { 480, 480 }, QRect(1920, 0, 1280, 1024),
            std::nullopt, { 2320, 288, 480, 480 } },
    };
    // Worked through the first two cases: the anchor centre (960,540) minus half of 700x580 gives
    // (610,250). A main window centred at y 1050 would put the top at 760, but the bottom limit is
    // 1080-8-580, which gives 492. In the shrink case the room is 40..592, so the 720 height
    // becomes 552 and the top becomes 40.
    for (const Case& c : cases)
        EXPECT_EQ(placeWindow(c.wanted, c.minimum, c.available, c.anchor, frame), c.expected)
            << c.what;
}

TEST(WindowPlacement, AWindowGrownByItsContentStillOpensWithinTheScreen)
{
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const QRect available = screen->availableGeometry();
    // The room is the free area less the assumed frame; content is sized from it so the window
    // must grow close to the full height.
    const QRect room = available.marginsRemoved(assumedWindowFrame);
    // Content taller than the window's default size, as a long settings page
    // is, opened from a main window low on the screen.
    const QSize content(room.width() / 2, room.height() - 20);
    WindowManager manager;
    QWidget main;
    // The main window sits near the bottom of the room, so centring on it vertically would push a
    // tall window off the screen.
    main.setGeometry(room.center().x() - 100, room.bottom() - 200, 200, 200);
    main.show();
    // Registering the main window gives the manager the anchor that windows are centred on.
    manager.setMainWindow(&main);
    for (const QString& id : { WindowID::settings, WindowID::presetManager, WindowID::help }) {
        // The content's minimum size forces each window to grow past its scene's default size.
        manager.setContentFactory(id, [content] {
            auto* widget = new QWidget;
            widget->setMinimumSize(content);
            return widget;
        });
        QWidget* window = manager.openWindowByID(id);
        ASSERT_NE(window, nullptr) << id.toStdString();
        // The frame the test platform draws is within the room kept for one.
        const QRect placed = window->frameGeometry();
        // The whole frame, including what the platform draws, must lie inside the available area.
        EXPECT_TRUE(available.contains(placed)) << id.toStdString() << " at " << placed;
        EXPECT_GE(window->height(), content.height()) << id.toStdString();
        // Within what the real frame differs from the assumed one.
        EXPECT_NEAR(window->geometry().center().x(), main.geometry().center().x(),
            assumedWindowFrame.left())
            << id.toStdString();
        window->close();
    }
}
