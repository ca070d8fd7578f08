/*
 * Checks the process-wide NotificationHub: its notification names, that a post on the GUI thread
 * reaches connected slots before the post returns, and that a post from another thread is queued
 * and then delivered on the GUI thread once its event loop runs. Two helpers run code on a
 * short-lived worker thread and pump the GUI event loop until a condition holds.
 */
#include "platform/foundation/NotificationHub.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>

using namespace platform::foundation;

namespace
{

// Runs `work` on a new thread and waits for it.
template <typename Work> void onWorkerThread(Work work)
{
    // QThread::create wraps the callable; the unique_ptr destroys the thread object only after
    // wait() has returned.
    std::unique_ptr<QThread> worker(QThread::create(work));
    worker->start();
    worker->wait();
}

// Pumps events in 10 ms slices for up to 5 seconds and then asks done() once more, so a condition
// met during the last pass still counts.
template <typename Predicate> bool processEventsUntil(Predicate done)
{
    QElapsedTimer waited;
    waited.start();
    while (!done() && waited.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

} // namespace

TEST(NotificationHub, NamesAreTheProgramsNotificationNames)
{
    EXPECT_STREQ(NotificationHub::addFilesFromFinderName, "AddFilesFromFinder");
    EXPECT_STREQ(NotificationHub::memoryPressureDetectedName, "memoryPressureDetected");
    EXPECT_STREQ(NotificationHub::helpSectionChangeName, "helpSectionChange");
}

TEST(NotificationHub, PostOnTheGuiThreadDeliversBeforeReturning)
{
    NotificationHub& hub = NotificationHub::instance();
    QStringList files;
    QString section;
    int pressure = 0;
    // The receiver is the context of every connection below, so they end when it goes out of scope
    // and posts from later tests cannot write into these locals.
    QObject receiver;
    QObject::connect(&hub, &NotificationHub::addFilesFromFinder, &receiver,
        [&](const QStringList& paths) { files = paths; });
    QObject::connect(&hub, &NotificationHub::helpSectionChange, &receiver,
        [&](const QString& s) { section = s; });
    QObject::connect(
        &hub, &NotificationHub::memoryPressureDetected, &receiver, [&] { ++pressure; });

    hub.postAddFilesFromFinder({ QStringLiteral("/a/one.mov"), QStringLiteral("/b/two.wav") });
    hub.postHelpSectionChange(QStringLiteral("Troubleshooting"));
    hub.postMemoryPressureDetected();

    // Hub and receiver both live on this thread, so all three slots have already run by the time
    // the posts return.
    EXPECT_EQ(files, (QStringList { QStringLiteral("/a/one.mov"), QStringLiteral("/b/two.wav") }));
    EXPECT_EQ(section, QStringLiteral("Troubleshooting"));
    EXPECT_EQ(pressure, 1);
}

TEST(NotificationHub, PostFromAWorkerArrivesOnTheGuiThread)
{
    NotificationHub* hubSeenByWorker = nullptr;
    QThread* deliveredOn = nullptr;
    QStringList files;
    int pressure = 0;
    QObject receiver;
    // The worker's call to instance() must hand out the same object the GUI thread gets next.
    onWorkerThread([&] { hubSeenByWorker = &NotificationHub::instance(); });
    NotificationHub& hub = NotificationHub::instance();
    ASSERT_EQ(hubSeenByWorker, &hub);
    EXPECT_EQ(hub.thread(), QCoreApplication::instance()->thread());
    QObject::connect(
        &hub, &NotificationHub::addFilesFromFinder, &receiver, [&](const QStringList& paths) {
            files = paths;
            deliveredOn = QThread::currentThread();
        });
    QObject::connect(
        &hub, &NotificationHub::memoryPressureDetected, &receiver, [&] { ++pressure; });

    onWorkerThread([&] {
        hub.postAddFilesFromFinder({ QStringLiteral("/x.mp4") });
        hub.postMemoryPressureDetected();
    });
    // The worker has finished, yet no slot has run: delivery waits for this thread's event loop.
    EXPECT_TRUE(files.isEmpty()); // not before the GUI thread's event loop runs

    // Waits for the later of the two posts; the earlier one is checked once it has arrived.
    ASSERT_TRUE(processEventsUntil([&] { return pressure == 1; }));
    EXPECT_EQ(files, QStringList { QStringLiteral("/x.mp4") });
    EXPECT_EQ(deliveredOn, QCoreApplication::instance()->thread());
}
