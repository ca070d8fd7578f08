/*
 * A zero-sized, unfocusable widget that ignores the mouse and exists only to carry text to
 * assistive tools through its accessible name.
 */
#include "Quorvane/mainwindow/SpokenNotice.h"

#include "Quorvane/mainwindow/ControlAccessibility.h"

#include <QAccessible>

namespace Quorvane
{

SpokenNotice::SpokenNotice(QWidget* parent)
    : QWidget(parent)
{
    // Before the notice is named, which asks for its interface.
    installControlAccessibility();
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setFixedSize(0, 0);
}

void SpokenNotice::say(const QString& text)
{
    // A hide event is sent only when an earlier text is still named, so it is withdrawn before the
    // new one.
    if (!accessibleName().isEmpty()) {
        QAccessibleEvent hide(this, QAccessible::ObjectHide);
        QAccessible::updateAccessibility(&hide);
    }
    setAccessibleName(text);
    // Empty text clears the name and announces nothing new.
    if (text.isEmpty())
        return;
    QAccessibleEvent show(this, QAccessible::ObjectShow);
    QAccessible::updateAccessibility(&show);
}

} // namespace Quorvane
