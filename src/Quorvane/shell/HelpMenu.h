#pragma once

#include "Quorvane/shell/HelpContent.h"
#include "Quorvane/shell/HelpWindowOpener.h"

#include "platform/foundation/Clock.h"

class QMenu;
class QWidget;

namespace Quorvane
{

// Fills `menu` with the Help menu's items, in order: "Quorvane Help" (F1),
// a separator, "Getting Started", "Audio Conversion Guide", "Video Conversion
// Guide", "Preset Management", a separator, "Troubleshooting". Each item
// opens help on its section through `opener`, which must outlive the menu.
// F1 works from every window of the application, so fill one menu only:
// two menus holding the same application-wide shortcut would cancel it.
void fillHelpMenu(QMenu& menu, HelpWindowOpener& opener,
    platform::foundation::Clock& clock = platform::foundation::Clock::system());

// Shows help on `section`. An open help window (the first in window-list
// order) is brought forward and every help window switches at once.
// Otherwise every window whose title contains "Help" is closed, a new help
// window is opened, and the switch is posted 0.1 s later, once the new
// window's view is listening.
void openHelp(HelpSection section, HelpWindowOpener& opener,
    platform::foundation::Clock& clock = platform::foundation::Clock::system());

// A window is a help window when its title is "Help", when it holds a
// HelpView as its content, or when it was opened with the identifier "help".
bool isHelpWindow(QWidget* window, const HelpWindowOpener& opener);

// Posts "helpSectionChange" with the section's title.
void postHelpSectionChange(HelpSection section);

} // namespace Quorvane
