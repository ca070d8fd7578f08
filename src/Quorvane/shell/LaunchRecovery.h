#pragma once

#include <QString>

namespace Quorvane
{

// At program start: the process-wide recovery journal records into the
// program's config folder from now on, and what earlier runs killed half-way
// left behind (a source hidden in its backup, hidden temporaries) is settled
// on a thread of its own, so a slow or dead drive never holds up the window.
// `folder` is the journal's folder (the program's own when empty).
void startLaunchRecovery(const QString& folder = QString());

} // namespace Quorvane
