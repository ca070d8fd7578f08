#pragma once

#include <functional>

class QAccessibleEvent;

namespace Quorvane
{

// Events the window sends to assistive tools beyond Qt's own go through
// here, so that tests can receive them: the offscreen platform has no
// assistive tool, and Qt drops every event while none listens.

// Whether an event sent now reaches anyone; building one is wasted otherwise.
bool accessibleEventsWanted();
void sendAccessibleEvent(QAccessibleEvent* event);

// A window sets up its controls before it is shown, or as it is being shown:
// a form of thirty pickers filled then is sixty changes of name and value
// that no one could have read, and a screen reader works through every one
// of them before it says the window's first word. From this call on, changes
// (of name, description, value, state, text, selection) of controls whose
// window has not yet been on screen are not sent; the window is read whole
// once it is. Qt's own events pass through here as well as ours.
void holdBackChangesOfUnshownWindows();

// Tests receive the events here. An empty sink sends them to the platform
// again.
void setAccessibleEventSinkForTesting(std::function<void(QAccessibleEvent*)> sink);

} // namespace Quorvane
