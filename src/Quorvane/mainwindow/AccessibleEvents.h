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

// Tests receive the events here. An empty sink sends them to the platform
// again.
void setAccessibleEventSinkForTesting(std::function<void(QAccessibleEvent*)> sink);

} // namespace Quorvane
