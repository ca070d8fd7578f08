#include "Quorvane/core/PresetStore.h"
#include "Quorvane/shell/QuorvaneApp.h"
#include "Quorvane/shell/WindowManager.h"
#include "Quorvane/shell/WindowScene.h"

#include <QMenu>

// What the auxiliary windows show and what the Help menu offers, in one place.

namespace Quorvane
{

void QuorvaneApp::registerWindowContents()
{
    // One factory per window group; a group without one opens an empty
    // window with its title and size.
    [[maybe_unused]] WindowManager& windows = *windowManager_;
}

void QuorvaneApp::fillHelpMenu(QMenu&)
{
    // The help topics go here, before "About Quorvane".
}

} // namespace Quorvane
