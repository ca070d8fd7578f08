#pragma once

#include <functional>

namespace ConversionEngine
{

// The threads the level measurements split their work over: a pool of their
// own, so that a measurement running on the global pool never waits on work
// queued behind itself there.
namespace LevelAnalysisPool
{

// Runs measure(0) … measure(count − 1), each once, on the calling thread
// together with whatever threads of the pool are free, and returns once all
// have ended. False, having run none, when no other thread can help (the
// pool's threads are busy, or there is a single core): the caller then
// measures in one pass rather than in pieces.
// measure() must not throw.
bool runShared(int count, const std::function<void(int)>& measure);

} // namespace LevelAnalysisPool

} // namespace ConversionEngine
