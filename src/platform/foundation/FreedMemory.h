#pragma once

namespace platform::foundation::FreedMemory
{

// Gives the system back the heap that the allocator keeps as free chunks
// after large work (a conversion's frame and packet buffers): without this,
// glibc holds freed memory in its arenas and the idle program stays at the
// size of its last peak. Walks every arena, locking each in turn, so it is
// for the end of a batch, not for a running conversion. True when memory
// was released; false, doing nothing, without glibc.
bool release();

// release() on a thread of the global pool, so that the caller (the GUI
// thread) does not wait for the walk.
void releaseInBackground();

} // namespace platform::foundation::FreedMemory
