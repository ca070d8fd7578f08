#include "ShellTestSupport.h"

#include "Quorvane/mainwindow/ContentView.h"
#include "Quorvane/shell/AboutView.h"
#include "Quorvane/shell/HelpView.h"
#include "Quorvane/shell/MainWindow.h"
#include "Quorvane/shell/WindowManager.h"
#include "Quorvane/shell/WindowScene.h"

#include <QAccessible>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

using namespace Quorvane;
using shelltest::AppFixture;

namespace
{

QAccessibleInterface* accessible(QObject* object)
{
    return QAccessible::queryAccessibleInterface(object);
}

QWidget* openAndActivate(AppFixture& fixture, const QString& identifier)
{
    QWidget* window = fixture.app->openWindowByID(identifier);
    EXPECT_TRUE(window && QTest::qWaitForWindowActive(window)) << identifier.toStdString();
    return window;
}

} // namespace

// Screen readers see each auxiliary window as a window named by its title,
// and Ctrl+W closes each of them.
TEST(WindowKeysAndRoles, AuxiliaryWindowsAreWindowsThatCtrlWCloses)
{
    AppFixture fixture;
    for (const QString& identifier :
        { WindowID::presetManager, WindowID::settings, WindowID::help, WindowID::about }) {
        QPointer<QWidget> window = openAndActivate(fixture, identifier);
        ASSERT_TRUE(window);
        QAccessibleInterface* interface = accessible(window);
        ASSERT_TRUE(interface) << identifier.toStdString();
        EXPECT_EQ(interface->role(), QAccessible::Window) << identifier.toStdString();
        EXPECT_EQ(interface->text(QAccessible::Name), windowScene(identifier)->title)
            << identifier.toStdString();

        QTest::keyClick(window->focusWidget() ? window->focusWidget() : window.data(), Qt::Key_W,
            Qt::ControlModifier);
        AppFixture::settle();
        EXPECT_TRUE(window.isNull()) << identifier.toStdString() << " stays open";
    }
}

// Ctrl+W closes the main window as its close button does: while another
// window is open it is hidden and keeps its list, and Ctrl+N brings it back.
TEST(WindowKeysAndRoles, CtrlWClosesTheMainWindowAsItsCloseButtonDoes)
{
    AppFixture fixture;
    fixture.app->showMainWindow();
    AppFixture::settle();
    MainWindow* main = fixture.app->mainWindow();
    const QStringList files { QStringLiteral("/media/a.mp3") };
    main->model().setSelectedFiles(files);
    QPointer<QWidget> help = openAndActivate(fixture, WindowID::help);
    WindowManager::bringToFront(main);
    ASSERT_TRUE(QTest::qWaitForWindowActive(main));

    QTest::keyClick(
        main->focusWidget() ? main->focusWidget() : main, Qt::Key_W, Qt::ControlModifier);
    AppFixture::settle();
    EXPECT_FALSE(main->isVisible());
    EXPECT_EQ(fixture.app->mainWindow(), main);
    ASSERT_FALSE(help.isNull());
    EXPECT_TRUE(help->isVisible());

    WindowManager::bringToFront(help);
    ASSERT_TRUE(QTest::qWaitForWindowActive(help));
    QTest::keyClick(
        help->focusWidget() ? help->focusWidget() : help.data(), Qt::Key_N, Qt::ControlModifier);
    AppFixture::settle();
    EXPECT_TRUE(main->isVisible());
    EXPECT_EQ(main->model().selectedFiles(), files);
}

// Escape in each auxiliary window does what Ctrl+W does, wherever the focus
// is in it.
TEST(WindowKeysAndRoles, EscapeClosesEveryAuxiliaryWindow)
{
    AppFixture fixture;
    for (const QString& identifier :
        { WindowID::settings, WindowID::presetManager, WindowID::help, WindowID::about }) {
        QPointer<QWidget> window = openAndActivate(fixture, identifier);
        ASSERT_TRUE(window);
        AppFixture::settle();
        QWidget* focused = window->focusWidget() ? window->focusWidget() : window.data();
        QTest::keyClick(focused, Qt::Key_Escape);
        AppFixture::settle();
        EXPECT_TRUE(window.isNull()) << identifier.toStdString() << " stays open";
    }
}

// Escape clears Help's search first and closes the window once it is empty;
// a search that matches nothing is told to screen readers.
TEST(WindowKeysAndRoles, EscapeClearsHelpsSearchThenClosesIt)
{
    AppFixture fixture;
    QPointer<QWidget> window = openAndActivate(fixture, WindowID::help);
    auto* search = window->findChild<QLineEdit*>();
    auto* list = window->findChild<QListWidget*>();
    ASSERT_TRUE(search && list);
    search->setFocus();

    QTest::keyClicks(search, "xyz");
    EXPECT_EQ(list->count(), 0);
    EXPECT_EQ(accessible(list)->text(QAccessible::Description), "no matching topics");
    EXPECT_EQ(accessible(search)->text(QAccessible::Description), "no matching topics");

    QTest::keyClick(search, Qt::Key_Escape);
    AppFixture::settle();
    ASSERT_FALSE(window.isNull());
    EXPECT_TRUE(search->text().isEmpty());
    EXPECT_GT(list->count(), 0);
    EXPECT_TRUE(accessible(list)->text(QAccessible::Description).isEmpty());

    QTest::keyClick(search, Qt::Key_Escape);
    AppFixture::settle();
    EXPECT_TRUE(window.isNull());
}

// About has no control: its text takes the focus, is read as text, shows
// that it has the focus, and Escape closes the window.
TEST(WindowKeysAndRoles, AboutsTextTakesTheFocusAndEscapeClosesIt)
{
    AppFixture fixture;
    QPointer<QWidget> window = openAndActivate(fixture, WindowID::about);
    auto* text = window->findChild<AboutTextBlock*>();
    ASSERT_TRUE(text);
    ASSERT_TRUE(QTest::qWaitFor([&] { return text->hasFocus(); }, 2000));
    QAccessibleInterface* interface = accessible(text);
    EXPECT_EQ(interface->role(), QAccessible::StaticText);
    EXPECT_TRUE(interface->state().focused);
    // A reader speaks a text's name: every line is in it.
    auto* view = window->findChild<AboutView*>();
    const QStringList lines = interface->text(QAccessible::Name).split(QLatin1Char('\n'));
    EXPECT_EQ(lines,
        (QStringList { view->aboutAppName(), view->shortDescription(), view->companyName(),
            view->aboutVersionText(), view->copyrightText() }));

    // The focus ring: the block painted focused differs from unfocused.
    const QImage focused = text->grab().toImage();
    text->clearFocus();
    const QImage unfocused = text->grab().toImage();
    EXPECT_NE(focused, unfocused);
    text->setFocus();

    QTest::keyClick(text, Qt::Key_Escape);
    AppFixture::settle();
    EXPECT_TRUE(window.isNull());
}
