/*
 * Tests the shell's window manager through an AppFixture built fresh in each test. The tests cover
 * the scene table of identifiers, titles and default sizes, the difference between
 * openOrFocusWindow (finds an open window by title) and openWindowByID (opens another one),
 * content factories and the actions each window carries, the focus ring on a newly opened window,
 * and Escape handling when a popup is open. focusRingShown compares two grabs of the focused
 * control, one with focus and one without, and then gives focus back so later checks see the
 * window unchanged.
 */
#include "ShellTestSupport.h"

#include "Quorvane/shell/AppMenus.h"
#include "Quorvane/shell/MainWindow.h"
#include "Quorvane/shell/WindowManager.h"
#include "Quorvane/shell/WindowScene.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenuBar>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <functional>

#include <gtest/gtest.h>

using namespace Quorvane;
using shelltest::AppFixture;

namespace
{

// Whether the control holding focus in `window` is drawn marked as focused:
// it looks different once focus has left it.
bool focusRingShown(QWidget* window)
{
    // With no focused control there is nothing to compare, so the ring counts as not shown.
    QWidget* focused = window->focusWidget();
    if (!focused)
        return false;
    // The first grab is taken while the control still has focus, so it holds the look with the
    // focus mark.
    const QImage shown = focused->grab().toImage();
    // Dropping focus and grabbing again gives the same control's unmarked look; only the focus
    // state differs between the two images.
    focused->clearFocus();
    const QImage unmarked = focused->grab().toImage();
    // Focus goes back to the same control, so a later check on this window starts from the state
    // it had before.
    focused->setFocus(Qt::OtherFocusReason);
    return shown != unmarked;
}

} // namespace

TEST(WindowManager, IdentifiersTitlesAndSizes)
{
    struct Case {
        QString identifier;
        QString title;
        QSize size;
    };
    const Case cases[] = {
        { QStringLiteral("main"), QStringLiteral("Quorvane"), { 1000, 700 } },
        { QStringLiteral("settings"), QStringLiteral("Settings"), { 480, 480 } },
        { QStringLiteral("about"), QStringLiteral("About Quorvane"), { 360, 320 } },
        { QStringLiteral("preset-manager"), QStringLiteral("Preset Manager"), { 700, 550 } },
        { QStringLiteral("help"), QStringLiteral("Help"), { 600, 700 } },
    };
    // Exactly five scenes are expected, so a scene added without a case in the table fails here
    // instead of going unchecked.
    ASSERT_EQ(windowScenes().size(), 5);
    AppFixture fixture;
    for (const Case& c : cases) {
        const WindowScene* scene = windowScene(c.identifier);
        ASSERT_NE(scene, nullptr) << c.identifier.toStdString();
        EXPECT_EQ(scene->title, c.title);
        EXPECT_EQ(scene->defaultSize, c.size);
        // The main scene's title and size are still checked, but it is not opened, because
        // openWindowByID returns null for it (checked at the end).
        if (c.identifier == WindowID::main)
            continue;
        QWidget* window = fixture.app->openWindowByID(c.identifier);
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->windowTitle(), c.title);
        if (c.identifier == WindowID::settings) {
            // Settings grows to hold its whole content: nothing scrolls.
            EXPECT_EQ(window->width(), c.size.width());
            EXPECT_GE(window->height(), c.size.height());
            // Activating the layouts applies any pending geometry, so the scroll bar ranges read
            // below are current.
            window->layout()->activate();
            for (QScrollArea* area : window->findChildren<QScrollArea*>()) {
                area->widget()->layout()->activate();
                // A maximum of 0 means the scroll area's content fits without scrolling.
                EXPECT_EQ(area->verticalScrollBar()->maximum(), 0);
            }
        } else {
            // The size is the content's; the window's menu bar is on top of it.
            const auto* bar = window->findChild<QMenuBar*>();
            ASSERT_NE(bar, nullptr);
            // The content keeps the scene's size and the menu bar adds its own height; for
            // example, Help at 600x700 with a bar h pixels tall gives a 600x(700+h) window.
            EXPECT_EQ(window->size(), c.size + QSize(0, bar->height()));
            window->layout()->activate();
            // The first layout item is the content widget, and it must be exactly the scene's
            // default size.
            EXPECT_EQ(window->layout()->itemAt(0)->widget()->size(), c.size);
        }
        EXPECT_TRUE(window->isVisible());
        // identifierOf maps an open window back to the identifier it was opened with.
        EXPECT_EQ(WindowManager::identifierOf(window), c.identifier);
    }
    // The main window is never opened by identifier.
    EXPECT_EQ(fixture.app->openWindowByID(WindowID::main), nullptr);
    EXPECT_EQ(fixture.app->openWindowByID(QStringLiteral("nonsense")), nullptr);
}

TEST(WindowManager, OpenOrFocusFindsTheWindowByTitleWhileOpenByIdOpensAgain)
{
    AppFixture fixture;
    WindowManager& windows = fixture.app->windowManager();

    QWidget* about
        = fixture.app->openOrFocusWindow(QStringLiteral("About Quorvane"), WindowID::about);
    // Lowering the window means the second call cannot succeed just by returning the topmost
    // window; it has to find this one by its title.
    about->lower();
    EXPECT_EQ(
        fixture.app->openOrFocusWindow(QStringLiteral("About Quorvane"), WindowID::about), about);
    // Focusing an existing window must not add a second window with the same identifier.
    EXPECT_EQ(windows.windowsWithID(WindowID::about).size(), 1);

    // Unlike openOrFocusWindow, each openWindowByID call opens a new window, so two calls give two
    // windows.
    fixture.app->openWindowByID(WindowID::settings);
    fixture.app->openWindowByID(WindowID::settings);
    fixture.app->openWindowByID(WindowID::presetManager);
    fixture.app->openWindowByID(WindowID::presetManager);
    EXPECT_EQ(windows.windowsWithID(WindowID::settings).size(), 2);
    EXPECT_EQ(windows.windowsWithID(WindowID::presetManager).size(), 2);

    // A closed auxiliary window is gone; asking again opens a new one.
    about->close();
    // Closing is only complete once the posted deferred deletions run; the count is taken after
    // them, so the closed window is no longer listed.
    AppFixture::settle();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(windows.windowsWithID(WindowID::about).isEmpty());
    QWidget* again
        = fixture.app->openOrFocusWindow(QStringLiteral("About Quorvane"), WindowID::about);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(windows.windowsWithID(WindowID::about).size(), 1);
}

TEST(WindowManager, WindowsShowWhatTheirFactoryMakesAndCarryTheMenuCommands)
{
    AppFixture fixture;
    WindowManager& windows = fixture.app->windowManager();
    // Without a content factory, Help opens with a single layout item.
    QWidget* empty = fixture.app->openWindowByID(WindowID::help);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->layout()->count(), 1);

    // Installing a factory changes what later windows with this identifier show; the label's
    // object name lets the test find it.
    windows.setContentFactory(WindowID::help, [] {
        auto* label = new QLabel(QStringLiteral("Getting Started"));
        label->setObjectName(QStringLiteral("helpContent"));
        return label;
    });
    QWidget* help = fixture.app->openWindowByID(WindowID::help);
    auto* content = help->findChild<QLabel*>(QStringLiteral("helpContent"));
    ASSERT_NE(content, nullptr);
    EXPECT_EQ(content->text(), QStringLiteral("Getting Started"));
    // Every menu command, the Help menu's items and Ctrl+W, which closes it.
    const QList<QAction*> carried = help->actions();
    // Every menu action and every Help-menu action must appear among the window's actions.
    for (QAction* action : fixture.app->menus().actions() + fixture.app->helpActions())
        EXPECT_TRUE(carried.contains(action)) << action->text().toStdString();
    // The count is the sum plus exactly one: the Ctrl+W close action, which must come last in the
    // list.
    EXPECT_EQ(carried.size(),
        fixture.app->menus().actions().size() + fixture.app->helpActions().size() + 1);
    EXPECT_EQ(carried.last()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_W));
}

// The control that has focus when a window opens (Add in the main window,
// the chosen theme in Settings, ...) shows its ring at once, before any Tab.
TEST(WindowManager, TheFirstFocusOfANewWindowShowsItsRing)
{
    AppFixture fixture;
    // The window must be active before its focus widget is checked, so the test waits for
    // activation rather than only calling show.
    fixture.app->showMainWindow();
    QWidget* main = fixture.app->mainWindow();
    main->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(main));
    ASSERT_NE(main->focusWidget(), nullptr);
    EXPECT_TRUE(focusRingShown(main)) << main->focusWidget()->accessibleName().toStdString();
    // Shown again after it was closed, it shows the ring again.
    main->close();
    AppFixture::settle();
    fixture.app->showMainWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(main));
    EXPECT_TRUE(focusRingShown(main));
    main->close();

    // Each auxiliary window is checked on its own first activation, with no key pressed before the
    // check.
    for (const QString& identifier : { WindowID::settings, WindowID::presetManager }) {
        QWidget* window = fixture.app->openWindowByID(identifier);
        ASSERT_TRUE(QTest::qWaitForWindowActive(window)) << identifier.toStdString();
        ASSERT_NE(window->focusWidget(), nullptr) << identifier.toStdString();
        EXPECT_TRUE(focusRingShown(window))
            << identifier.toStdString() << " "
            << window->focusWidget()->accessibleName().toStdString();
    }
}

// An auxiliary window leaves Escape to whatever popup of it is open, its
// own controls' popups included: the first Escape closes the popup alone,
// the next one the window.
TEST(WindowManager, EscapeClosesAnOpenPopupBeforeItsWindow)
{
    // Each case holds a label for messages, a content factory that builds the control, and the
    // input that opens the control's popup.
    struct Case {
        const char* popup;
        std::function<QWidget*()> make;
        std::function<void(QWidget* control)> open;
    };
    const Case cases[] = {
        { "completer's list",
            [] {
                // Both completions share the prefix typed below, so typing "Br" opens the
                // completer's list with two entries.
                auto* field = new QLineEdit;
                field->setCompleter(new QCompleter(
                    QStringList { QStringLiteral("Broadcast"), QStringLiteral("Brown") }, field));
                return field;
            },
            [](QWidget* control) { QTest::keyClicks(control, QStringLiteral("Br")); } },
        { "picker's list",
            [] {
                auto* picker = new QComboBox;
                picker->addItems({ QStringLiteral("MP4"), QStringLiteral("MOV") });
                return picker;
            },
            [](QWidget* control) {
                // Alt+Down is sent to the window's handle so it arrives as real key input to the
                // focused combo box and opens its list.
                QTest::keyClick(control->window()->windowHandle(), Qt::Key_Down, Qt::AltModifier);
            } },
    };

    AppFixture fixture;
    WindowManager& windows = fixture.app->windowManager();
    for (const Case& c : cases) {
        // Replacing the Help factory on each pass makes the new window's content the control under
        // test.
        windows.setContentFactory(WindowID::help, c.make);
        // A QPointer becomes null when the window is deleted, which is how closing is detected
        // below.
        QPointer<QWidget> window = fixture.app->openWindowByID(WindowID::help);
        ASSERT_TRUE(QTest::qWaitForWindowActive(window)) << c.popup;
        // The content is either a line edit or a combo box, so the test looks for whichever kind
        // this case made.
        QWidget* control = window->findChild<QLineEdit*>();
        if (!control)
            control = window->findChild<QComboBox*>();
        ASSERT_TRUE(control) << c.popup;
        control->setFocus(Qt::TabFocusReason);
        c.open(control);
        // Settling the event loop lets the popup actually show before activePopupWidget is read.
        AppFixture::settle();
        QPointer<QWidget> popup = QApplication::activePopupWidget();
        ASSERT_TRUE(popup) << c.popup << " did not open";

        // The first Escape must close only the popup: the window survives and focus returns to the
        // control.
        shelltest::pressEscape(window);
        EXPECT_FALSE(popup && popup->isVisible()) << c.popup << " stays open";
        ASSERT_FALSE(window.isNull()) << c.popup << ": the window closed with it";
        EXPECT_TRUE(control->hasFocus()) << c.popup;

        // The second Escape, with no popup open, closes and deletes the window.
        shelltest::pressEscape(window);
        EXPECT_TRUE(window.isNull()) << c.popup << ": the window stays open";
        // This deletes a window left open after a failed check; when the window was already
        // deleted, data() is null and the delete does nothing.
        delete window.data();
    }
}
