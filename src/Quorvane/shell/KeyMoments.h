#pragma once

class QKeyEvent;

namespace Quorvane
{

// While a screen reader listens to the keyboard, Qt's accessibility bridge
// holds back each key the window system hands the program, asks the screen
// reader about it, and then hands the window a copy of it made without the
// moment the key happened (a timestamp of 0). Under X11 each key is noted as
// the window system reports it, before the bridge can take it, and a copy
// that reaches a window is given the moment of the key it copies.

// Notes the keys the window system reports from now on; safe to call more
// than once.
void noteReportedKeys();

// Call with every key of a kind (say, every Escape) as it reaches a window,
// after every application-wide event filter (the bridge is one). A key that
// arrives with its moment is left as it is; a copy of a key that was not
// noted (another window system) keeps 0.
void restoreKeyMoment(QKeyEvent& key);

} // namespace Quorvane
