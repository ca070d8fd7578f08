#include "ConversionEngine/levels/LevelAnalysisPool.h"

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

int coreCount()
{
    return std::max(1, QThread::idealThreadCount());
}

QThreadPool& pool()
{
    static QThreadPool* const instance = [] {
        auto* threads = new QThreadPool;
        threads->setMaxThreadCount(coreCount());
        threads->setObjectName(QStringLiteral("LevelAnalysisPool"));
        return threads;
    }();
    return *instance;
}

// The pool's threads that have work, counted here rather than asked of the
// pool: a thread that has just ended its work is still active to the pool for
// a moment, and a measurement started then would find no thread free. Work
// started while this count says a thread is free is queued at worst for that
// moment.
std::atomic<int> busyThreads { 0 };

// Starts `work` on a free thread, then `released` on the same thread once
// that thread counts as free again.
bool startCounted(std::function<void()> work, std::function<void()> released = {})
{
    int busy = busyThreads.load();
    do {
        if (busy >= pool().maxThreadCount())
            return false;
    } while (!busyThreads.compare_exchange_weak(busy, busy + 1));
    pool().start([work = std::move(work), released = std::move(released)] {
        work();
        --busyThreads;
        if (released)
            released();
    });
    return true;
}

// The pieces are taken in order by whoever is free, so the calling thread
// never waits for a piece that no thread has begun.
//
// Starting a thread costs about half a millisecond, so the caller starts only
// the first helper, which starts the others before it takes a piece: the
// caller is measuring while the helpers start.
struct SharedRun : std::enable_shared_from_this<SharedRun> {
    SharedRun(int count, int helpers, const std::function<void(int)>& measure)
        : count(count)
        , helpersToStart(helpers)
        , measure(measure)
    {
    }

    // Starts the next helper (which starts the others when `first`); false
    // when none is left to start or the pool has no free thread.
    bool startHelper(bool first)
    {
        {
            std::lock_guard lock(mutex);
            if (helpersToStart == 0 || next.load() >= count)
                return false;
            --helpersToStart;
            ++helpersRunning;
        }
        auto run = shared_from_this();
        const bool started = startCounted(
            [run, first] {
                if (first)
                    while (run->startHelper(false)) { }
                run->work();
            },
            // Once the thread counts as free again: the caller may start the
            // next measurement as soon as it returns.
            [run] {
                std::lock_guard lock(run->mutex);
                if (--run->helpersRunning == 0)
                    run->helpersDone.notify_all();
            });
        if (!started) {
            std::lock_guard lock(mutex);
            helpersToStart = 0;
            --helpersRunning;
        }
        return started;
    }

    void work()
    {
        for (int index = next++; index < count; index = next++)
            measure(index);
    }

    void waitForHelpers()
    {
        std::unique_lock lock(mutex);
        helpersDone.wait(lock, [&] { return helpersRunning == 0; });
    }

    const int count;
    int helpersToStart; // guarded by mutex
    const std::function<void(int)>& measure;
    std::atomic<int> next { 0 };
    std::mutex mutex;
    std::condition_variable helpersDone;
    int helpersRunning = 0; // guarded by mutex
};

} // namespace

bool tryStart(std::function<void()> work)
{
    return startCounted(std::move(work));
}

int threadCount()
{
    return pool().maxThreadCount();
}

void setThreadCountForTesting(int count)
{
    pool().setMaxThreadCount(count > 0 ? count : coreCount());
}

bool runShared(int count, const std::function<void(int)>& measure)
{
    if (count <= 0)
        return true;
    // The calling thread measures too: one helper fewer than the pool's
    // threads keeps every core busy without one more thread than cores.
    const int helpers = std::min(count, pool().maxThreadCount()) - 1;
    auto run = std::make_shared<SharedRun>(count, helpers, measure);
    if (!run->startHelper(true) && count > 1)
        return false;
    run->work();
    run->waitForHelpers();
    return true;
}

} // namespace ConversionEngine::LevelAnalysisPool
