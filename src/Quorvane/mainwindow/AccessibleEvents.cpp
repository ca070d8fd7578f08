/*
 * Sends the window's extra accessibility events to a test sink when one is set, and otherwise to
 * Qt's accessibility layer; the sink is held in one function-local static.
 */
#include "Quorvane/mainwindow/AccessibleEvents.h"

#include <QAccessible>

namespace Quorvane
{

namespace
{

std::function<void(QAccessibleEvent*)>& eventSink()
{
    static std::function<void(QAccessibleEvent*)> sink;
    return sink;
}

} // namespace

bool accessibleEventsWanted()
{
    return eventSink() || QAccessible::isActive();
}

void sendAccessibleEvent(QAccessibleEvent* event)
{
    if (eventSink())
        eventSink()(event);
    else
        QAccessible::updateAccessibility(event);
}

void setAccessibleEventSinkForTesting(std::function<void(QAccessibleEvent*)> sink)
{
    eventSink() = std::move(sink);
}

} // namespace Quorvane
