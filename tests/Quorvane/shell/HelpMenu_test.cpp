/*
 * Tests the Help menu: the items it lists, its shortcut, how a chosen item opens or switches the
 * help window, which windows count as help windows, and how stray windows are closed.
 * FakeWindowManager is the HelpWindowOpener handed to fillHelpMenu, openHelp and isHelpWindow. It
 * records each openWindow and bringToFront call, and openWindow creates a visible window holding a
 * HelpView so the code under test can find one. TestClock makes the delayed switch of a new
 * window's section visible: the tests advance it in steps and check the section between them.
 */
#include "Quorvane/shell/HelpMenu.h"
#include "Quorvane/shell/HelpView.h"

#include <QAction>
#include <QHash>
#include <QMenu>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace Quorvane;
using platform::foundation::TestClock;

namespace
{

// Windows as the window manager keeps them: identifiers, titles, the help
// window's content.
class FakeWindowManager : public HelpWindowOpener
{
public:
    // Creates, shows and owns a window, keyed to its identifier by pointer; the returned pointer
    // stays valid as long as the manager lives, since owned_ keeps the window.
    QWidget* addWindow(const QString& identifier, const QString& title, bool withHelpView)
    {
        auto window = std::make_unique<QWidget>();
        window->setWindowTitle(title);
        if (withHelpView) {
            auto* layout = new QVBoxLayout(window.get());
            layout->addWidget(new HelpView);
        }
        // Needed because windows() lists only visible windows, so a window hidden by the code
        // under test drops out of it.
        window->show();
        identifiers_.insert(window.get(), identifier);
        owned_.push_back(std::move(window));
        return owned_.back().get();
    }

    QList<QWidget*> windows() const override
    {
        QList<QWidget*> open;
        for (const auto& window : owned_) {
            if (window->isVisible())
                open << window.get();
        }
        return open;
    }
    // QHash::value gives an empty string for unknown pointers, so nullptr and windows added with
    // "" have no identifier.
    QString windowIdentifier(QWidget* window) const override { return identifiers_.value(window); }
    // Records the request, then adds a visible "Help" window holding a HelpView, so helpViews()
    // finds it at once.
    void openWindow(const QString& identifier) override
    {
        opened << identifier;
        addWindow(identifier, QStringLiteral("Help"), true);
    }
    void bringToFront(QWidget* window) override { broughtForward << window; }

    // Gathers HelpViews from visible windows only, so a hidden help window does not count.
    QList<HelpView*> helpViews() const
    {
        QList<HelpView*> views;
        for (QWidget* window : windows())
            views << window->findChildren<HelpView*>();
        return views;
    }

    QStringList opened;
    QList<QWidget*> broughtForward;

private:
    std::vector<std::unique_ptr<QWidget>> owned_;
    QHash<QWidget*, QString> identifiers_;
};

// Returns the first action whose text matches exactly; on no match it records a failure without
// ending the test.
QAction* menuItem(QMenu& menu, const QString& text)
{
    for (QAction* action : menu.actions()) {
        if (action->text() == text)
            return action;
    }
    ADD_FAILURE() << "no item " << text.toStdString();
    return nullptr;
}

// Separators are written as "-"; only the first item carries F1.
TEST(HelpMenuTest, ItemsInOrderWithF1OnHelp)
{
    FakeWindowManager windows;
    TestClock clock;
    QMenu menu;
    fillHelpMenu(menu, windows, clock);
    QStringList items;
    for (QAction* action : menu.actions())
        items << (action->isSeparator() ? QStringLiteral("-") : action->text());
    EXPECT_EQ(items,
        (QStringList { "Quorvane Help", "-", "Getting Started", "Audio Conversion Guide",
            "Video Conversion Guide", "Preset Management", "-", "Troubleshooting" }));
    EXPECT_EQ(menu.actions().at(0)->shortcut(), QKeySequence(Qt::Key_F1));
    for (int i = 1; i < menu.actions().size(); ++i)
        EXPECT_TRUE(menu.actions().at(i)->shortcut().isEmpty());
}

// Each case gets its own manager, clock and menu so that no window or timer carries over;
// "Quorvane Help" leads to Getting Started.
TEST(HelpMenuTest, WithoutAHelpWindowAnItemOpensOneAndSwitchesItShortlyAfter)
{
    const struct {
        QString item;
        HelpSection section;
    } cases[] = {
        { "Quorvane Help", HelpSection::gettingStarted },
        { "Getting Started", HelpSection::gettingStarted },
        { "Audio Conversion Guide", HelpSection::audioConversion },
        { "Video Conversion Guide", HelpSection::videoConversion },
        { "Preset Management", HelpSection::presets },
        { "Troubleshooting", HelpSection::troubleshooting },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item.toStdString());
        FakeWindowManager windows;
        windows.addWindow("main", "Quorvane", false);
        TestClock clock;
        QMenu menu;
        fillHelpMenu(menu, windows, clock);

        menuItem(menu, c.item)->trigger();
        EXPECT_EQ(windows.opened, QStringList { "help" });
        ASSERT_EQ(windows.helpViews().size(), 1);
        HelpView* view = windows.helpViews().first();
        // A new window starts at Getting Started; at 0.05 s it is unchanged, and by 0.1 s it shows
        // the chosen section.
        EXPECT_EQ(view->model().selectedSection(), HelpSection::gettingStarted);
        clock.advance(0.05);
        EXPECT_EQ(view->model().selectedSection(), HelpSection::gettingStarted);
        clock.advance(0.05);
        EXPECT_EQ(view->model().selectedSection(), c.section);
        EXPECT_EQ(windows.windows().size(), 2) << "the main window stays open";
    }
}

// Two windows with identifier "help" are open: none is opened, only the first comes forward, both
// switch with no timer left pending.
TEST(HelpMenuTest, AnOpenHelpWindowSwitchesAtOnceAndComesForward)
{
    FakeWindowManager windows;
    windows.addWindow("main", "Quorvane", false);
    QWidget* firstHelp = windows.addWindow("help", "Help", true);
    windows.addWindow("help", "Help", true);
    TestClock clock;
    QMenu menu;
    fillHelpMenu(menu, windows, clock);

    menuItem(menu, "Video Conversion Guide")->trigger();
    EXPECT_TRUE(windows.opened.isEmpty());
    EXPECT_EQ(windows.broughtForward, QList<QWidget*> { firstHelp });
    // Both open help windows switch.
    ASSERT_EQ(windows.helpViews().size(), 2);
    for (HelpView* view : windows.helpViews())
        EXPECT_EQ(view->model().selectedSection(), HelpSection::videoConversion);
    EXPECT_EQ(clock.pendingTimerCount(), 0);
}

// A title of exactly "Help", a HelpView inside, or identifier "help" each make a help window;
// "Quorvane Help" and "help" as titles do not, so the title must match in full and in case.
TEST(HelpMenuTest, HelpWindowsAreRecognisedByTitleContentOrIdentifier)
{
    FakeWindowManager windows;
    const struct {
        QWidget* window;
        bool isHelp;
    } cases[] = {
        { windows.addWindow("", "Help", false), true },
        { windows.addWindow("", "Notes", true), true },
        { windows.addWindow("help", "Anything", false), true },
        { windows.addWindow("settings", "Settings", false), false },
        { windows.addWindow("about", "Quorvane Help", false), false },
        { windows.addWindow("", "help", false), false },
        { nullptr, false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(isHelpWindow(c.window, windows), c.isHelp)
            << (c.window ? c.window->windowTitle().toStdString() : "null");
}

// A window whose title merely contains "Help" is hidden before the help window is opened;
// Settings, absent from the menu, is reached through openHelp.
TEST(HelpMenuTest, WithoutAHelpWindowWindowsTitledWithHelpAreClosedFirst)
{
    FakeWindowManager windows;
    QWidget* mainWindow = windows.addWindow("main", "Quorvane", false);
    QWidget* stray = windows.addWindow("about", "Quorvane Help Notes", false);
    TestClock clock;

    openHelp(HelpSection::settings, windows, clock);
    EXPECT_FALSE(stray->isVisible());
    EXPECT_TRUE(mainWindow->isVisible());
    EXPECT_EQ(windows.opened, QStringList { "help" });
    clock.advance(0.1);
    EXPECT_EQ(windows.helpViews().first()->model().selectedSection(), HelpSection::settings);
}

} // namespace
