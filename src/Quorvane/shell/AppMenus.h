#pragma once

#include <QObject>

#include <functional>

class QAction;
class QMenu;
class QMenuBar;
class QWidget;

namespace Quorvane
{

// The program's menu commands. Their shortcuts are application-wide, so they
// work from every window of the program; every window shows them in a menu
// bar of its own, made of these same actions.
class AppMenus : public QObject
{
    Q_OBJECT

public:
    explicit AppMenus(QObject* parent = nullptr);

    QAction* showMainWindowAction() const { return showMainWindow_; } // File, Ctrl+N
    QAction* settingsAction() const { return settings_; } // File, Ctrl+,
    QAction* quitAction() const { return quit_; } // File, Ctrl+Q
    QAction* presetManagerAction() const { return presetManager_; } // Window, Ctrl+Shift+P
    QAction* aboutAction() const { return about_; } // Help

    // Every command, for the windows to carry.
    QList<QAction*> actions() const;

    // File, Window and Help. `fillHelpMenu` adds the Help menu's own items,
    // which stand before "About Quorvane".
    QMenuBar* makeMenuBar(QWidget* parent, const std::function<void(QMenu&)>& fillHelpMenu) const;

private:
    QAction* makeAction(const QString& text, const QKeySequence& shortcut);

    QAction* showMainWindow_ = nullptr;
    QAction* settings_ = nullptr;
    QAction* quit_ = nullptr;
    QAction* presetManager_ = nullptr;
    QAction* about_ = nullptr;
};

} // namespace Quorvane
