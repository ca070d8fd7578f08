/*
 * Routes accessibility events either to a test sink or to the platform, and, once
 * holdBackChangesOfUnshownWindows has run, drops change events of widgets whose window has never
 * been exposed. The filter is installed as Qt's update handler, so Qt's own events pass through
 * filterUpdate. A window's first exposure is recorded as a property on it and is never cleared.
 */
#include "Quorvane/controls/AccessibleEvents.h"

#include <QAccessible>
#include <QWidget>
#include <QWindow>

namespace Quorvane
{

namespace
{

// Once set, the window is not checked again, so hiding or minimising it later holds nothing back.
constexpr char everOnScreenProperty[] = "quorvaneEverOnScreen";

std::function<void(QAccessibleEvent*)>& eventSink()
{
    static std::function<void(QAccessibleEvent*)> sink;
    return sink;
}

bool& holdingBack()
{
    static bool holding = false;
    return holding;
}

// Only these content changes can be held back; focus, show, hide and every other event always
// pass.
bool isChange(QAccessible::Event type)
{
    switch (type) {
    case QAccessible::NameChanged:
    case QAccessible::DescriptionChanged:
    case QAccessible::ValueChanged:
    case QAccessible::StateChanged:
    case QAccessible::TextInserted:
    case QAccessible::TextRemoved:
    case QAccessible::TextUpdated:
    case QAccessible::TextCaretMoved:
    case QAccessible::TextSelectionChanged:
    case QAccessible::Selection:
    case QAccessible::SelectionAdd:
    case QAccessible::SelectionRemove:
    case QAccessible::SelectionWithin:
    case QAccessible::TableModelChanged:
    case QAccessible::AttributeChanged:
        return true;
    default:
        return false;
    }
}

// Whether the window of `object` has been on screen: once it has, a reader
// may have read it, and every change counts from then on, also while it is
// minimised.
bool windowEverOnScreen(QObject* object)
{
    // An object that is not a widget has no window to wait for, so its changes always pass.
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget)
        return true;
    QWidget* window = widget->window();
    if (window->property(everOnScreenProperty).toBool())
        return true;
    const QWindow* handle = window->windowHandle();
    // A window that is visible but not yet exposed by the platform still counts as unshown.
    if (!window->isVisible() || !handle || !handle->isExposed())
        return false;
    window->setProperty(everOnScreenProperty, true);
    return true;
}

bool heldBack(QAccessibleEvent* event)
{
    return holdingBack() && isChange(event->type()) && event->object()
        && !windowEverOnScreen(event->object());
}

void deliver(QAccessibleEvent* event)
{
    if (eventSink()) {
        eventSink()(event);
        return;
    }
    // To the platform: Qt passes an event on to the handler instead of it.
    QAccessible::UpdateHandler ours = QAccessible::installUpdateHandler(nullptr);
    QAccessible::updateAccessibility(event);
    QAccessible::installUpdateHandler(ours);
}

void filterUpdate(QAccessibleEvent* event)
{
    if (!heldBack(event))
        deliver(event);
}

} // namespace

bool accessibleEventsWanted()
{
    // With a sink set, events count as wanted even when no assistive tool is active.
    return eventSink() || QAccessible::isActive();
}

void sendAccessibleEvent(QAccessibleEvent* event)
{
    if (eventSink()) {
        if (!heldBack(event))
            eventSink()(event);
        return;
    }
    // Without a sink, any holding back happens in filterUpdate, which Qt calls from here once it
    // is installed.
    QAccessible::updateAccessibility(event);
}

void holdBackChangesOfUnshownWindows()
{
    if (holdingBack())
        return;
    holdingBack() = true;
    QAccessible::installUpdateHandler(&filterUpdate);
}

void setAccessibleEventSinkForTesting(std::function<void(QAccessibleEvent*)> sink)
{
    eventSink() = std::move(sink);
}

} // namespace Quorvane
