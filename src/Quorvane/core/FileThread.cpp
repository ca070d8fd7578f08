/*
 * Creates, on first use, the single-thread pool that every file step shares.
 */
#include "Quorvane/core/FileThread.h"

namespace Quorvane
{

QThreadPool& fileThread()
{
    static QThreadPool* const pool = [] {
        auto* threads = new QThreadPool;
        threads->setMaxThreadCount(1);
        return threads;
    }();
    return *pool;
}

} // namespace Quorvane
