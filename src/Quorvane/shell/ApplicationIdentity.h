#pragma once

#include <QIcon>
#include <QString>

namespace Quorvane
{

// The program's version as the build gives it (the project version).
QString applicationVersion();

// The program's icon: the one installed with the desktop entry when the icon
// theme has it, otherwise the same picture built into the program.
QIcon applicationIcon();

// Name, version, desktop entry and icon of the running application, which
// every window and the About window take from it.
void applyApplicationIdentity();

} // namespace Quorvane
