/*
 * Builds the Help menu and routes each item to a help window. openHelp looks for an existing help
 * window through isHelpWindow, raises it and posts the section change at once. Otherwise it closes
 * windows titled with "Help", opens a new one and posts the change after a short delay from the
 * clock. Views learn the section only from the notification carrying its title.
 */
#include "Quorvane/shell/HelpMenu.h"

#include "Quorvane/shell/HelpView.h"

#include "platform/foundation/NotificationHub.h"

#include <QAction>
#include <QCoreApplication>
#include <QKeySequence>
#include <QMenu>
#include <QWidget>

namespace Quorvane
{

namespace
{

// Passed to clock.schedule as the wait before a new window's switch is posted.
constexpr double newHelpWindowSwitchDelay = 0.1; // seconds

// Keeps a scheduled switch alive until it has run; parented to the
// application so that a switch still pending at exit is cancelled with it.
class ScheduledHelpSwitch final : public QObject
{
public:
    using QObject::QObject;
    // Holding the handle here keeps the pending timer alive until the callback runs and deletes
    // this object.
    platform::foundation::TimerHandle handle;
};

// Checks the window itself and its direct children only; a HelpView nested deeper is not found.
bool holdsHelpView(QWidget* window)
{
    if (qobject_cast<HelpView*>(window))
        return true;
    for (QObject* child : window->children()) {
        if (qobject_cast<HelpView*>(child))
            return true;
    }
    return false;
}

} // namespace

void fillHelpMenu(QMenu& menu, HelpWindowOpener& opener, platform::foundation::Clock& clock)
{
    // The connection's context is the menu, so each item stops reacting once the menu is
    // destroyed; opener and clock are captured by reference.
    auto addItem = [&](const QString& text, HelpSection section) {
        QAction* action = menu.addAction(text);
        QObject::connect(action, &QAction::triggered, &menu,
            [&opener, &clock, section] { openHelp(section, opener, clock); });
        return action;
    };
    QAction* help = addItem(QObject::tr("Quorvane Help"), HelpSection::gettingStarted);
    help->setShortcut(QKeySequence::HelpContents); // F1 on Linux desktops
    help->setShortcutContext(Qt::ApplicationShortcut);
    menu.addSeparator();
    addItem(QObject::tr("Getting Started"), HelpSection::gettingStarted);
    addItem(QObject::tr("Audio Conversion Guide"), HelpSection::audioConversion);
    addItem(QObject::tr("Video Conversion Guide"), HelpSection::videoConversion);
    addItem(QObject::tr("Preset Management"), HelpSection::presets);
    menu.addSeparator();
    addItem(QObject::tr("Troubleshooting"), HelpSection::troubleshooting);
}

void openHelp(HelpSection section, HelpWindowOpener& opener, platform::foundation::Clock& clock)
{
    const QList<QWidget*> windows = opener.windows();
    for (QWidget* window : windows) {
        if (isHelpWindow(window, opener)) {
            opener.bringToFront(window);
            postHelpSectionChange(section);
            return;
        }
    }

    // Reached only when no window passed isHelpWindow; any title merely containing "Help", such as
    // "Help Notes", is closed too.
    for (QWidget* window : windows) {
        if (window->windowTitle().contains(QStringLiteral("Help")))
            window->close();
    }
    opener.openWindow(QStringLiteral("help"));
    // The new window's view starts on "Getting Started" and subscribes as it
    // is built; the switch follows once it is there.
    auto* scheduled = new ScheduledHelpSwitch(QCoreApplication::instance());
    // Posts once and then releases the holder; if the application quits first, the holder's parent
    // destroys it.
    scheduled->handle = clock.schedule(newHelpWindowSwitchDelay, false, [section, scheduled] {
        postHelpSectionChange(section);
        scheduled->deleteLater();
    });
}

bool isHelpWindow(QWidget* window, const HelpWindowOpener& opener)
{
    // A null window is rejected before its title or children are read.
    if (!window)
        return false;
    if (window->windowTitle() == QStringLiteral("Help"))
        return true;
    if (holdsHelpView(window))
        return true;
    return opener.windowIdentifier(window) == QStringLiteral("help");
}

void postHelpSectionChange(HelpSection section)
{
    platform::foundation::NotificationHub::instance().postHelpSectionChange(
        helpSectionTitle(section));
}

} // namespace Quorvane
