#pragma once

#include <QStringList>

namespace Quorvane
{

// Files opened from outside (command line, a later launch) before the main
// window could take them. Process-wide, GUI thread only; whoever takes the
// list empties it, so each file is added once.
class PendingFileURLs
{
public:
    static void append(const QStringList& files);
    static QStringList take();
    static bool isEmpty();
};

} // namespace Quorvane
