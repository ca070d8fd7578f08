/*
 * Opens, tracks and raises the program's windows. setMainWindow tags the application's window as
 * "main". openWindowByID builds a new auxiliary window from a WindowScene entry, wrapping the
 * content factory's widget, the menu bar and the shared actions, then places, lists and shows it.
 * Every managed window carries its group identifier as a dynamic property, which identifierOf
 * reads back. windows(), windowsWithID() and openOrFocusWindow() all walk the same list, main
 * window first.
 */
#include "Quorvane/shell/WindowManager.h"

#include "Quorvane/controls/FocusIndicator.h"
#include "Quorvane/shell/DialogFocusReturn.h"
#include "Quorvane/shell/EscapeClosesWindow.h"
#include "Quorvane/shell/WindowAccessibility.h"
#include "Quorvane/shell/WindowPlacement.h"

#include <QAction>
#include <QDialog>
#include <QMenuBar>
#include <QVBoxLayout>

namespace Quorvane
{

namespace
{
// Dynamic property that tags each window with its group identifier; a widget without it has no
// identifier.
const char* const identifierProperty = "quorvaneWindowID";
}

WindowManager::WindowManager(QObject* parent)
    : QObject(parent)
{
    installWindowAccessibility();
    returnFocusAfterDialogs();
}

WindowManager::~WindowManager()
{
    // Only auxiliary windows are deleted here, never the main window. A window already closed (and
    // so deleted through WA_DeleteOnClose) leaves a null QPointer, and deleting null does nothing.
    for (const QPointer<QWidget>& window : windows_)
        delete window.data();
}

void WindowManager::setMainWindow(QWidget* window)
{
    mainWindow_ = window;
    // Passing null only clears the pointer; the previous main window keeps its tag and shortcut.
    if (window) {
        window->setProperty(identifierProperty, WindowID::main);
        addCloseShortcut(window);
        showFocusFromTheStart(window);
    }
}

// Ctrl+W closes the window in front, as on every Linux desktop, and does what
// the window's close button does (the main window hides while another is open).
void WindowManager::addCloseShortcut(QWidget* window)
{
    auto* close = new QAction(QStringLiteral("Close Window"), window);
    close->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_W));
    // The action is parented to the window, so it dies with it, and with WindowShortcut it fires
    // only while that window is active.
    close->setShortcutContext(Qt::WindowShortcut);
    connect(close, &QAction::triggered, window, &QWidget::close);
    window->addAction(close);
}

void WindowManager::setContentFactory(const QString& identifier, ContentFactory factory)
{
    // A second factory for the same identifier replaces the first.
    contentFactories_.insert(identifier, std::move(factory));
}

QWidget* WindowManager::openWindowByID(const QString& identifier)
{
    const WindowScene* scene = windowScene(identifier);
    // "main" has a scene (its title and size) but is never built here, since the application makes
    // it.
    if (!scene || identifier == WindowID::main)
        return nullptr;

    auto* window = new QWidget;
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setProperty(identifierProperty, identifier);
    window->setObjectName(identifier);
    window->setWindowTitle(scene->title);
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    // value() gives an empty std::function for an unregistered identifier, and a factory may still
    // return null; either way the window gets an empty placeholder widget.
    const ContentFactory factory = contentFactories_.value(identifier);
    QWidget* content = factory ? factory() : nullptr;
    layout->addWidget(content ? content : new QWidget);
    // The menus are there whichever window is in front, the main window
    // shown or not.
    QMenuBar* bar = menuBarFactory_ ? menuBarFactory_(window) : nullptr;
    if (bar)
        layout->setMenuBar(bar);
    // The same QAction objects go into every window, so one command triggers identically from any
    // of them.
    window->addActions(windowActions_);
    addCloseShortcut(window);
    closeOnEscape(window);
    // The group's size is its content's; the menu bar comes on top of it.
    window->resize(scene->defaultSize + QSize(0, bar ? bar->sizeHint().height() : 0));
    placeOnScreen(*window, mainWindow_);
    showFocusFromTheStart(window);

    windows_.append(window);
    // Sweeps out every entry whose window is gone; until then windows() skips null entries, so a
    // stale one does no harm.
    connect(window, &QObject::destroyed, this, [this] {
        windows_.removeIf([](const QPointer<QWidget>& entry) { return entry.isNull(); });
    });
    bringToFront(window);
    emit windowOpened(window);
    return window;
}

QWidget* WindowManager::openOrFocusWindow(const QString& title, const QString& identifier)
{
    // Exact title match, main window first and then the oldest auxiliary window, so the first
    // match wins.
    for (QWidget* window : windows()) {
        if (window->windowTitle() == title) {
            bringToFront(window);
            return window;
        }
    }
    return openWindowByID(identifier);
}

QList<QWidget*> WindowManager::windows() const
{
    QList<QWidget*> list;
    if (mainWindow_)
        list.append(mainWindow_);
    for (const QPointer<QWidget>& window : windows_) {
        if (window)
            list.append(window);
    }
    return list;
}

QList<QWidget*> WindowManager::windowsWithID(const QString& identifier) const
{
    QList<QWidget*> list;
    for (QWidget* window : windows()) {
        // The main window is tagged "main", so asking for that identifier returns it as well.
        if (identifierOf(window) == identifier)
            list.append(window);
    }
    return list;
}

QString WindowManager::identifierOf(const QWidget* window)
{
    if (!window)
        return {};
    const QVariant identifier = window->property(identifierProperty);
    return identifier.isValid() ? identifier.toString() : QString();
}

void WindowManager::bringToFront(QWidget* window)
{
    if (!window)
        return;
    // show() alone would leave a minimised window minimised; showNormal() restores it.
    if (window->isMinimized())
        window->showNormal();
    else
        window->show();
    window->raise();
    // An open alert of the window stays on top of it, also where no window
    // manager keeps dialogs above their parent.
    for (QDialog* dialog : window->findChildren<QDialog*>(Qt::FindDirectChildrenOnly)) {
        if (dialog->isVisible())
            dialog->raise();
    }
    window->activateWindow();
}

} // namespace Quorvane
