/*
 * Runs count independent measurements, indexed 0 to count-1, on a dedicated thread pool together
 * with the calling thread. Every participant claims indices from one shared atomic counter. The
 * caller then waits until every helper has left its loop before returning.
 */
#include "ConversionEngine/LevelAnalysisPool.h"

#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace ConversionEngine::LevelAnalysisPool
{

namespace
{

QThreadPool& pool()
{
    // The pool is created on first use and never deleted. Its thread count is at least 1 even when
    // idealThreadCount reports less.
    static QThreadPool* const instance = [] {
        auto* threads = new QThreadPool;
        threads->setMaxThreadCount(std::max(1, QThread::idealThreadCount()));
        threads->setObjectName(QStringLiteral("LevelAnalysisPool"));
        return threads;
    }();
    return *instance;
}

// The pieces are taken in order by whoever is free, so the calling thread
// never waits for a piece that no thread has begun.
struct SharedRun {
    explicit SharedRun(int count, const std::function<void(int)>& measure)
        : count(count)
        , measure(measure)
    {
    }

    void work()
    {
        // Each increment of the atomic counter hands its index to exactly one thread. Each
        // thread's loop ends once the counter passes count.
        for (int index = next++; index < count; index = next++)
            measure(index);
    }

    const int count;
    // measure is held by reference. This is valid because runShared returns only after every
    // helper has finished calling it.
    const std::function<void(int)>& measure;
    std::atomic<int> next { 0 };
    std::mutex mutex;
    std::condition_variable helpersDone;
    int helpersRunning = 0;
};

} // namespace

bool runShared(int count, const std::function<void(int)>& measure)
{
    if (count <= 0)
        return true;
    auto run = std::make_shared<SharedRun>(count, measure);
    // The caller does one share of the work itself. Example: with count 5 and 8 threads, 4 helpers
    // are wanted.
    const int wanted = std::min(count - 1, pool().maxThreadCount());
    int helpers = 0;
    for (int helper = 0; helper < wanted; ++helper) {
        {
            std::lock_guard lock(run->mutex);
            // The count is raised before tryStart, so the final wait cannot see zero while a
            // helper that has started has not yet counted itself.
            ++run->helpersRunning;
        }
        const bool started = pool().tryStart([run] {
            run->work();
            std::lock_guard lock(run->mutex);
            if (--run->helpersRunning == 0)
                run->helpersDone.notify_all();
        });
        if (!started) {
            std::lock_guard lock(run->mutex);
            --run->helpersRunning;
            break;
        }
        ++helpers;
    }
    // When no helper could start and there is more than one piece, nothing is measured and false
    // is returned. A single piece always runs on the caller.
    if (helpers == 0 && count > 1)
        return false;
    run->work();
    std::unique_lock lock(run->mutex);
    // A helper may still be inside measure for its last index after the caller's loop ends, so the
    // caller waits here.
    run->helpersDone.wait(lock, [&] { return run->helpersRunning == 0; });
    return true;
}

} // namespace ConversionEngine::LevelAnalysisPool
