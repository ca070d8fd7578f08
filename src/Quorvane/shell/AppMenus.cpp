/*
 * Creates the program's shared menu actions once, owned by this object, and builds menu bars
 * around them on request. Every bar made by makeMenuBar holds the same QAction objects, so
 * enabling, disabling or triggering one affects every window.
 */
#include "Quorvane/shell/AppMenus.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

namespace Quorvane
{

AppMenus::AppMenus(QObject* parent)
    : QObject(parent)
{
    showMainWindow_
        = makeAction(QStringLiteral("Show Main Window"), QKeySequence(QStringLiteral("Ctrl+N")));
    settings_ = makeAction(QStringLiteral("Settings…"), QKeySequence(QStringLiteral("Ctrl+,")));
    // The menu roles let Qt move these items into the platform's application menu where one
    // exists.
    settings_->setMenuRole(QAction::PreferencesRole);
    quit_ = makeAction(QStringLiteral("Quit"), QKeySequence(QStringLiteral("Ctrl+Q")));
    quit_->setMenuRole(QAction::QuitRole);
    presetManager_ = makeAction(
        QStringLiteral("Preset Manager"), QKeySequence(QStringLiteral("Ctrl+Shift+P")));
    about_ = makeAction(QStringLiteral("About Quorvane"), QKeySequence());
    about_->setMenuRole(QAction::AboutRole);
}

QAction* AppMenus::makeAction(const QString& text, const QKeySequence& shortcut)
{
    auto* action = new QAction(text, this);
    action->setShortcut(shortcut);
    // The application-wide context makes the shortcut fire in whichever program window is active,
    // not only in the one whose bar holds the action.
    action->setShortcutContext(Qt::ApplicationShortcut);
    return action;
}

QList<QAction*> AppMenus::actions() const
{
    return { showMainWindow_, settings_, quit_, presetManager_, about_ };
}

QMenuBar* AppMenus::makeMenuBar(
    QWidget* parent, const std::function<void(QMenu&)>& fillHelpMenu) const
{
    auto* bar = new QMenuBar(parent);
    QMenu* file = bar->addMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("fileMenu"));
    file->addAction(showMainWindow_);
    file->addSeparator();
    file->addAction(settings_);
    file->addSeparator();
    file->addAction(quit_);

    QMenu* window = bar->addMenu(QStringLiteral("&Window"));
    window->setObjectName(QStringLiteral("windowMenu"));
    window->addAction(presetManager_);

    QMenu* help = bar->addMenu(QStringLiteral("&Help"));
    help->setObjectName(QStringLiteral("helpMenu"));
    if (fillHelpMenu)
        fillHelpMenu(*help);
    // The separator is added only when fillHelpMenu added items, so "About Quorvane" never sits
    // under a lone separator.
    if (!help->isEmpty())
        help->addSeparator();
    help->addAction(about_);
    return bar;
}

} // namespace Quorvane
