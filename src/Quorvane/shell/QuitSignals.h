#pragma once

namespace Quorvane
{

// SIGTERM and SIGINT end the program the way its Quit command does: the
// event loop ends and everything is torn down in order, so a running batch
// stops without leaving partial output (within the quit deadline,
// QuitDeadline.h). The handler only writes a byte to a pipe; the GUI thread
// reads it and quits.
void installQuitSignalHandlers();

} // namespace Quorvane
