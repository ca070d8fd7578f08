/*
 * Checks the application menus: the titles, items and shortcuts of File, Window and Help, and that
 * each command opens its window. Settings opens a new window on each trigger, while repeated About
 * requests reuse one window. Shortcuts must fire from an auxiliary window while the main window is
 * hidden. Every auxiliary window carries its own menu bar, built from the very QAction objects of
 * the main bar, so each shortcut exists once and reaches the same action from any window.
 */
#include "ShellTestSupport.h"

#include "Quorvane/shell/AppMenus.h"
#include "Quorvane/shell/MainWindow.h"
#include "Quorvane/shell/WindowManager.h"
#include "Quorvane/shell/WindowScene.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include <gtest/gtest.h>

using namespace Quorvane;
using shelltest::AppFixture;

namespace
{

// Renders each non-separator action as "text | shortcut" in PortableText form. An action without a
// shortcut ends in " | " with nothing after it.
QStringList itemsOf(const QMenu* menu)
{
    QStringList items;
    for (const QAction* action : menu->actions()) {
        if (!action->isSeparator())
            items.append(action->text() + QStringLiteral(" | ")
                + action->shortcut().toString(QKeySequence::PortableText));
    }
    return items;
}

} // namespace

TEST(AppMenus, FileWindowAndHelpWithTheirShortcuts)
{
    AppFixture fixture;
    fixture.app->showMainWindow();
    QMenuBar* bar = fixture.app->mainWindow()->menuBar();
    const QList<QMenu*> menus = bar->findChildren<QMenu*>(Qt::FindDirectChildrenOnly);
    QStringList titles;
    for (const QAction* action : bar->actions())
        titles.append(action->text());
    // Menu titles keep their '&' mnemonic markers, unlike the item texts below.
    EXPECT_EQ(titles, (QStringList { "&File", "&Window", "&Help" }));

    EXPECT_EQ(itemsOf(bar->findChild<QMenu*>(QStringLiteral("fileMenu"))),
        (QStringList { "Show Main Window | Ctrl+N", "Settings… | Ctrl+,", "Quit | Ctrl+Q" }));
    EXPECT_EQ(itemsOf(bar->findChild<QMenu*>(QStringLiteral("windowMenu"))),
        (QStringList { "Preset Manager | Ctrl+Shift+P" }));
    const QStringList help = itemsOf(bar->findChild<QMenu*>(QStringLiteral("helpMenu")));
    ASSERT_FALSE(help.isEmpty());
    // Only the last Help item is checked here; it has no shortcut, hence the empty part after the
    // bar.
    EXPECT_EQ(help.last(), QStringLiteral("About Quorvane | "));

    // ApplicationShortcut context lets a shortcut fire whichever of the application's windows is
    // active, which the later tests depend on.
    for (QAction* action : fixture.app->menus().actions())
        EXPECT_EQ(action->shortcutContext(), Qt::ApplicationShortcut)
            << action->text().toStdString();
}

TEST(AppMenus, CommandsOpenTheirWindows)
{
    AppFixture fixture;
    fixture.app->showMainWindow();
    WindowManager& windows = fixture.app->windowManager();
    AppMenus& menus = fixture.app->menus();

    // Triggered twice, Settings gives two windows; About triggered twice gives one, so its window
    // is reused.
    menus.settingsAction()->trigger();
    menus.settingsAction()->trigger();
    EXPECT_EQ(windows.windowsWithID(WindowID::settings).size(), 2);
    menus.presetManagerAction()->trigger();
    EXPECT_EQ(windows.windowsWithID(WindowID::presetManager).size(), 1);
    menus.aboutAction()->trigger();
    menus.aboutAction()->trigger();
    EXPECT_EQ(windows.windowsWithID(WindowID::about).size(), 1);
}

// A shortcut works from an auxiliary window while the main window is hidden.
TEST(AppMenus, ShortcutsWorkFromEveryWindow)
{
    AppFixture fixture;
    fixture.app->showMainWindow();
    AppFixture::settle();
    fixture.app->mainWindow()->close();
    QWidget* help = fixture.app->openWindowByID(WindowID::help);
    ASSERT_TRUE(QTest::qWaitForWindowActive(help));

    // Ctrl+Shift+P pressed in the Help window opens the Preset Manager.
    QTest::keyClick(help, Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(fixture.app->windowManager().windowsWithID(WindowID::presetManager).size(), 1);

    QWidget* presetManager
        = fixture.app->windowManager().windowsWithID(WindowID::presetManager).first();
    ASSERT_TRUE(QTest::qWaitForWindowActive(presetManager));
    // Ctrl+N pressed in the Preset Manager shows the hidden main window again.
    QTest::keyClick(presetManager, Qt::Key_N, Qt::ControlModifier);
    AppFixture::settle();
    EXPECT_TRUE(fixture.app->mainWindow()->isVisible());
}

// F1 and the other commands work from the Preset Manager while the main
// window is hidden, as they would from the main window's menu bar.
TEST(AppMenus, HelpAndSettingsShortcutsFromThePresetManager)
{
    AppFixture fixture;
    fixture.app->showMainWindow();
    AppFixture::settle();
    fixture.app->mainWindow()->close();
    WindowManager& windows = fixture.app->windowManager();
    QWidget* presetManager = fixture.app->openWindowByID(WindowID::presetManager);
    ASSERT_TRUE(QTest::qWaitForWindowActive(presetManager));

    // F1 in the Preset Manager opens a Help window.
    QTest::keyClick(presetManager, Qt::Key_F1);
    AppFixture::settle();
    EXPECT_EQ(windows.windowsWithID(WindowID::help).size(), 1);

    // The new Help window took the activation, so the Preset Manager is brought back before the
    // next key press.
    WindowManager::bringToFront(presetManager);
    ASSERT_TRUE(QTest::qWaitForWindowActive(presetManager));
    QTest::keyClick(presetManager, Qt::Key_Comma, Qt::ControlModifier);
    EXPECT_EQ(windows.windowsWithID(WindowID::settings).size(), 1);
    // Opening Settings this way leaves the main window hidden.
    EXPECT_FALSE(fixture.app->mainWindow()->isVisible());

    // The main window's Help menu holds the same items, F1 first.
    const QMenu* help
        = fixture.app->mainWindow()->menuBar()->findChild<QMenu*>(QStringLiteral("helpMenu"));
    ASSERT_TRUE(help);
    // The first Help item is the same QAction object as the first of helpActions, not a copy.
    EXPECT_EQ(help->actions().first(), fixture.app->helpActions().first());
    EXPECT_EQ(help->actions().first()->shortcut(), QKeySequence(Qt::Key_F1));
}

// Every window has the menu bar, so the Help menu's topics and "About
// Quorvane" are there while the main window is hidden, without Ctrl+N first.
TEST(AppMenus, EveryWindowHasTheMenuBar)
{
    AppFixture fixture;
    fixture.app->showMainWindow();
    AppFixture::settle();
    fixture.app->mainWindow()->close();
    WindowManager& windows = fixture.app->windowManager();
    const QMenuBar* mainBar = fixture.app->mainWindow()->menuBar();

    // Each kind of auxiliary window is opened while the main window is hidden.
    for (const QString& identifier :
        { WindowID::presetManager, WindowID::settings, WindowID::about, WindowID::help }) {
        QWidget* window = fixture.app->openWindowByID(identifier);
        ASSERT_NE(window, nullptr);
        const auto* bar = window->findChild<QMenuBar*>();
        ASSERT_NE(bar, nullptr) << identifier.toStdString();
        EXPECT_TRUE(bar->isVisible()) << identifier.toStdString();
        // The same number of top-level menus as the main bar.
        EXPECT_EQ(bar->actions().size(), mainBar->actions().size());
        for (const char* name : { "fileMenu", "windowMenu", "helpMenu" }) {
            const auto* menu = bar->findChild<QMenu*>(QString::fromLatin1(name));
            ASSERT_NE(menu, nullptr) << name;
            // The same actions as the main window's, so each shortcut stays one.
            EXPECT_EQ(menu->actions().size(),
                mainBar->findChild<QMenu*>(QString::fromLatin1(name))->actions().size());
            for (QAction* action : menu->actions()) {
                // Each non-separator item must be the very QAction of the main bar's menu of the
                // same name; separators are exempt.
                EXPECT_TRUE(action->isSeparator()
                    || mainBar->findChild<QMenu*>(QString::fromLatin1(name))
                           ->actions()
                           .contains(action))
                    << action->text().toStdString();
            }
        }
    }

    // Chosen from the Preset Manager's bar: a Help topic, then About.
    QWidget* presetManager = windows.windowsWithID(WindowID::presetManager).first();
    const auto* help
        = presetManager->findChild<QMenuBar*>()->findChild<QMenu*>(QStringLiteral("helpMenu"));
    const QStringList topics = itemsOf(help);
    for (const char* topic : { "Getting Started", "Audio Conversion Guide",
             "Video Conversion Guide", "Preset Management", "Troubleshooting", "About Quorvane" })
        EXPECT_TRUE(topics.contains(QString::fromUtf8(topic) + QStringLiteral(" | "))) << topic;
    // Help and About windows are closed, and deferred deletions are run so the window manager no
    // longer lists them before topics are chosen.
    for (QWidget* window : windows.windowsWithID(WindowID::help))
        window->close();
    for (QWidget* window : windows.windowsWithID(WindowID::about))
        window->close();
    AppFixture::settle();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(windows.windowsWithID(WindowID::help).isEmpty());

    // Triggers every action in the Preset Manager's Help menu whose text matches exactly, then
    // settles.
    auto choose = [&](const QString& text) {
        for (QAction* action : help->actions()) {
            if (action->text() == text)
                action->trigger();
        }
        AppFixture::settle();
    };
    choose(QStringLiteral("Troubleshooting"));
    EXPECT_EQ(windows.windowsWithID(WindowID::help).size(), 1);
    choose(QStringLiteral("About Quorvane"));
    EXPECT_EQ(windows.windowsWithID(WindowID::about).size(), 1);
    // Choosing from an auxiliary window's menu leaves the main window hidden.
    EXPECT_FALSE(fixture.app->mainWindow()->isVisible());
}
