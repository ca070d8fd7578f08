#pragma once

#include "Quorvane/shell/ConfirmationHook.h"

class QWidget;

namespace Quorvane
{

// Asks through a window-modal message box over `parent`'s window, opened
// without a nested event loop. "Cancel" is the default and the Escape
// button; the confirm button has the destructive role.
ConfirmationHook messageBoxConfirmation(QWidget* parent);

} // namespace Quorvane
