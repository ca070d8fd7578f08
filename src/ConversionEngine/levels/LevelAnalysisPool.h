#pragma once

#include <functional>

namespace ConversionEngine
{

// The threads the level measurements run on: a pool of their own, so that a
// measurement never waits behind other work queued on the global pool (a drop
// of thousands of files queues thousands of metadata readings there), nor on
// work queued behind itself.
namespace LevelAnalysisPool
{

// Runs measure(0) … measure(count − 1), each once, on the calling thread
// together with whatever threads of the pool are free, and returns once all
// have ended. False, having run none, when no other thread can help (the
// pool's threads are busy, or there is a single core): the caller then
// measures in one pass rather than in pieces.
// measure() must not throw.
bool runShared(int count, const std::function<void(int)>& measure);

// Starts `work` on a free thread of the pool and returns true; false, having
// started nothing, when every thread is taken.
bool tryStart(std::function<void()> work);

// How many threads the pool has: the cores this process may run on.
int threadCount();

// Makes the pool `count` threads strong whatever the cores (0: back to the
// cores), so that tests take the path of many cores or of one on any
// machine. Call it while no measurement runs.
void setThreadCountForTesting(int count);

} // namespace LevelAnalysisPool

} // namespace ConversionEngine
