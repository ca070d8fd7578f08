/*
 * Gives screen readers a message through an invisible widget whose accessible name carries the
 * text; say hides any earlier notice, renames the widget and shows it again, so each call is
 * spoken.
 */
#include "Quorvane/controls/SpokenNotice.h"

#include "Quorvane/controls/AccessibleEvents.h"
#include "Quorvane/controls/ControlAccessibility.h"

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
    // The earlier notice is withdrawn before the name changes, and only if one was shown.
    if (!accessibleName().isEmpty() && accessibleEventsWanted()) {
        QAccessibleEvent hide(this, QAccessible::ObjectHide);
        sendAccessibleEvent(&hide);
    }
    setAccessibleName(text);
    if (text.isEmpty() || !accessibleEventsWanted())
        return;
    QAccessibleEvent show(this, QAccessible::ObjectShow);
    sendAccessibleEvent(&show);
}

} // namespace Quorvane
