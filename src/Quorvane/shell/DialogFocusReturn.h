#pragma once

namespace Quorvane
{

// When a dialog of a window ends (an alert, a file chooser, a confirmation;
// accepted or not), the window it belongs to is made active again and the
// control that had the focus as the dialog came up (the button that opened
// it) has it again, so the keyboard goes on where it was. Neither comes by
// itself on X: the window manager hands the window system's focus back, but
// Qt lets it pass unseen if it arrives while a popup is still open (the
// chooser's completion list as a typed path is taken with Return, which a
// screen reader's handling of keys makes likely), and the window then takes
// no key at all. Watches every dialog of the program; safe to call more than
// once.
void returnFocusAfterDialogs();

} // namespace Quorvane
