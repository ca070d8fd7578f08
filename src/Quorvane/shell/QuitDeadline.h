#pragma once

#include <chrono>

namespace Quorvane
{

// How long the teardown after the event loop may take before the program
// ends without it.
inline constexpr std::chrono::milliseconds quitGracePeriod { 500 };

// Called once the event loop has ended. The teardown that follows stops the
// batch and closes everything in order, and normally ends well within
// `grace`. A worker stuck in a read (a dead network mount, a pipe nobody
// writes) would hold it for ever; at the deadline the batch's hidden
// temporaries are removed and the process ends with `exitCode`, without
// joining that worker.
void armQuitDeadline(int exitCode, std::chrono::milliseconds grace = quitGracePeriod);

// The program's event loop with its way out: the quit signals are handled,
// and the quit deadline is armed when the loop ends. Returns the exit code.
int runUntilQuit();

} // namespace Quorvane
