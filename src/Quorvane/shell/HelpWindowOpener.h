#pragma once

#include <QList>
#include <QString>

class QWidget;

namespace Quorvane
{

// What the Help menu needs of the window manager. The window manager that
// owns the windows by identifier implements it; tests substitute a fake.
class HelpWindowOpener
{
public:
    virtual ~HelpWindowOpener() = default;

    // The application's open top-level windows, in window-list order (the
    // first is the one brought forward when several help windows are open).
    virtual QList<QWidget*> windows() const = 0;
    // The identifier a window was opened with ("main", "help", ...), or an
    // empty text for a window that has none.
    virtual QString windowIdentifier(QWidget* window) const = 0;
    // Opens a new window of the group with this identifier ("help"), whose
    // content is a new HelpView showing "Getting Started".
    virtual void openWindow(const QString& identifier) = 0;
    // Shows the window, raises it and gives it the focus.
    virtual void bringToFront(QWidget* window) = 0;
};

} // namespace Quorvane
