#pragma once

#include <QList>
#include <QString>

#include <functional>

namespace Quorvane
{

// One button of an alert. The cancel button answers Escape; a destructive
// button is never the default.
struct AlertButton {
    enum class Role { normal, cancel, destructive };

    QString text;
    Role role = Role::normal;
    std::function<void()> action; // may be empty
};

// An alert as the window asks for it; how it is shown is the presenter's.
// Every text is shown as plain text.
struct Alert {
    enum class Style { informational, warning, critical };

    Style style = Style::informational;
    QString title;
    QString informativeText;
    QList<AlertButton> buttons;
};

// Shows alerts one after another: an alert asked for while another is up
// waits its turn, never stacks. Presenting returns at once; the pressed
// button's action runs when the alert closes.
class AlertPresenter
{
public:
    virtual ~AlertPresenter() = default;
    virtual void present(const Alert& alert) = 0;
};

} // namespace Quorvane
