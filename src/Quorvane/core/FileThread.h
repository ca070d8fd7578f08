#pragma once

#include <QFuture>
#include <QFutureWatcher>
#include <QObject>
#include <QPromise>
#include <QThreadPool>

#include <memory>
#include <type_traits>
#include <utility>

namespace Quorvane
{

// The one thread on which the batch converter reads its inputs' sizes,
// places outputs, replaces originals and writes the recovery journal, the
// Files list reads its rows' sizes and a chosen output folder is tried for
// writing: stat, fsync and rename on a slow or dying drive may take seconds
// to minutes, and the window must not wait for them. One thread keeps the file steps in the
// order they were asked for. Never destroyed: a step still running when a
// converter goes (or the program quits) finishes on its own, and the
// journal covers a kill.
QThreadPool& fileThread();

// Runs `work` on the file thread. The future carries its result, or the
// very exception it threw (QtConcurrent would wrap any that is not a
// QException, and the batch's error texts depend on its type).
template <typename Work> auto onFileThread(Work work)
{
    using Result = std::invoke_result_t<Work&>;
    auto promise = std::make_shared<QPromise<Result>>();
    QFuture<Result> future = promise->future();
    promise->start();
    fileThread().start([promise, work = std::move(work)]() mutable {
        try {
            if constexpr (std::is_void_v<Result>)
                work();
            else
                promise->addResult(work());
        } catch (...) {
            promise->setException(std::current_exception());
        }
        promise->finish();
    });
    return future;
}

// Calls `handler(future)` on `receiver`'s thread once `future` has finished
// (as an event, even for a future that already has). When `receiver` is gone
// by then the call is dropped with it; QFuture::then with a context object
// would instead assert on the vanished context.
template <typename T, typename Handler>
void whenFinished(const QFuture<T>& future, QObject* receiver, Handler handler)
{
    auto* watcher = new QFutureWatcher<T>(receiver);
    QObject::connect(watcher, &QFutureWatcherBase::finished, receiver,
        [watcher, handler = std::move(handler)]() mutable {
            watcher->deleteLater();
            handler(watcher->future());
        });
    watcher->setFuture(future);
}

} // namespace Quorvane
