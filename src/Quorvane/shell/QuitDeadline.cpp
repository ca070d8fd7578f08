#include "Quorvane/shell/QuitDeadline.h"

#include "Quorvane/shell/QuitSignals.h"
#include "platform/foundation/TemporaryFiles.h"

#include <QCoreApplication>

#include <thread>

#include <unistd.h>

namespace Quorvane
{

void armQuitDeadline(int exitCode, std::chrono::milliseconds grace)
{
    // Detached: a teardown that ends in time ends the process with it.
    std::thread([exitCode, grace] {
        std::this_thread::sleep_for(grace);
        platform::foundation::TemporaryFiles::removeAll();
        // Nothing that could wait on the stuck thread: no console line (its
        // lock or a full pipe), no flushing of streams, no exit handlers.
        ::_exit(exitCode);
    }).detach();
}

int runUntilQuit()
{
    installQuitSignalHandlers();
    const int exitCode = QCoreApplication::exec();
    armQuitDeadline(exitCode);
    return exitCode;
}

} // namespace Quorvane
