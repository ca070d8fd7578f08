#pragma once

class QWidget;

namespace Quorvane
{

// Makes Escape close `window` as its close button does, but only an Escape
// that nothing else in the window wanted. The window system hands a key to
// an open popup of the window first (a picker's list, a menu, a completer's
// list), which closes on Escape and keeps the key; else the key goes to the
// focused control and up through its parents, any of which may take it
// (Help's search clears itself first). What is left reaches the window and
// closes it. A held-down Escape closes one thing, not the window after it:
// its repeats never close the window, marked as repeats or not.
void closeOnEscape(QWidget* window);

} // namespace Quorvane
