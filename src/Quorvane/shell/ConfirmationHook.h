#pragma once

#include <QString>

#include <functional>

namespace Quorvane
{

// A question put to the user before an action that cannot be undone. The
// cancel button is the default; the confirm button is destructive.
struct ConfirmationRequest {
    QString title;
    QString message;
    QString cancelButton;
    QString confirmButton;
};

// Shows the question without blocking and later calls `answered` once with
// true when the user confirmed. The program shows a window-modal message box;
// tests substitute a recorder and answer it themselves.
using ConfirmationHook
    = std::function<void(const ConfirmationRequest& request, std::function<void(bool)> answered)>;

} // namespace Quorvane
