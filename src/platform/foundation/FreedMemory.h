#pragma once

#include <string>

namespace platform::foundation::FreedMemory
{

// Fixes glibc's thresholds before any thread starts. By default glibc raises
// them after each large buffer is freed (a video frame raises them to its
// size): every later buffer below that size then comes from a thread's arena,
// whose free top is kept up to twice that size and which release() cannot
// give back, so each of the conversion threads' arenas stayed at several
// megabytes after the batch. With fixed thresholds, buffers of a megabyte or
// more are mapped on their own and unmapped when freed, and an arena's free
// top beyond a megabyte goes back at once. Conversions that reuse their
// frames lose no time to it (the benchmarks measure both). Does nothing
// without glibc.
void configure();

// Gives the system back the heap that the allocator keeps as free chunks
// after large work (a conversion's frame and packet buffers): without this,
// glibc holds freed memory in its arenas and the idle program stays at the
// size of its last peak. The free tops that ended threads left in their
// arenas, which malloc_trim() does not reach, go back too (see the source).
// Walks every arena, locking each in turn, and starts a few short threads,
// so it is for the end of a batch, not for a running conversion. True when
// memory was released; false, doing nothing, without glibc.
bool release();

// The allocator's own account of its arenas (glibc's malloc_info() XML);
// empty without glibc.
std::string allocatorReport();

// release() on a thread of the global pool, so that the caller (the GUI
// thread) does not wait for the walk.
void releaseInBackground();

} // namespace platform::foundation::FreedMemory
