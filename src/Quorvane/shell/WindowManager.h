#pragma once

#include "Quorvane/shell/WindowScene.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>

class QAction;
class QMenuBar;

namespace Quorvane
{

// Owns the program's auxiliary windows by identifier and knows the main
// window. Each auxiliary identifier is a window group: opening it makes a new
// window with the group's title and size around the content its factory
// makes; a closed auxiliary window is gone. Every window has the program's
// menu bar, and its commands are added to every window so their shortcuts
// work wherever the user is; Ctrl+W closes an auxiliary window, and so does
// an Escape that no popup or control of it took (EscapeClosesWindow). Screen
// readers see each auxiliary window as a window named by its title
// (WindowAccessibility). When a dialog of a window ends, the window and the
// control that opened it have the focus again (DialogFocusReturn).
class WindowManager : public QObject
{
    Q_OBJECT

public:
    using ContentFactory = std::function<QWidget*()>;

    explicit WindowManager(QObject* parent = nullptr);
    ~WindowManager() override;

    // The main window is made and kept by the application; it is never
    // opened by identifier.
    void setMainWindow(QWidget* window);
    QWidget* mainWindow() const { return mainWindow_; }

    // What a window of the group `identifier` shows; an empty widget until
    // one is registered.
    void setContentFactory(const QString& identifier, ContentFactory factory);
    // Actions added to every auxiliary window (the menu commands).
    void setWindowActions(const QList<QAction*>& actions) { windowActions_ = actions; }
    // Makes the menu bar of each auxiliary window (for the window given);
    // none when unset.
    using MenuBarFactory = std::function<QMenuBar*(QWidget* window)>;
    void setMenuBarFactory(MenuBarFactory factory) { menuBarFactory_ = std::move(factory); }

    // Opens a new window of the group, shown and in front, even when one is
    // open already. Returns nullptr for "main" and unknown identifiers.
    QWidget* openWindowByID(const QString& identifier);
    // Brings forward the first window titled exactly `title`; opens a window
    // of `identifier` when there is none.
    QWidget* openOrFocusWindow(const QString& title, const QString& identifier);

    // Every window of the program, shown or hidden: the main window first,
    // then the auxiliary windows in the order they were opened.
    QList<QWidget*> windows() const;
    // The open auxiliary windows of one group, oldest first.
    QList<QWidget*> windowsWithID(const QString& identifier) const;
    static QString identifierOf(const QWidget* window);

    // Shows the window if needed, raises it and gives it the focus.
    static void bringToFront(QWidget* window);

signals:
    void windowOpened(QWidget* window);

private:
    static void addCloseShortcut(QWidget* window);

    QPointer<QWidget> mainWindow_;
    QHash<QString, ContentFactory> contentFactories_;
    QList<QAction*> windowActions_;
    MenuBarFactory menuBarFactory_;
    QList<QPointer<QWidget>> windows_;
};

} // namespace Quorvane
