#pragma once

class QScrollArea;

namespace Quorvane
{

// Keeps keyboard focus on screen: whenever focus moves to a control inside
// `area`'s content, the area scrolls to show it. Qt's scroll area does this
// only for Tab steps that start inside it; focus that arrives from outside
// (Tab wrapping round from the bottom bar, Shift+Tab from a control below
// the area, a shortcut, an assistive tool) would otherwise land out of
// sight. Two moves leave the area where it is: a click (the control is
// under the pointer, and the content must not move under a press or a
// drag), and focus coming back to the same control as its window becomes
// active again (the person may have scrolled away on purpose).
void scrollFocusIntoView(QScrollArea* area);

} // namespace Quorvane
