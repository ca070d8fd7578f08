/*
 * Tests TestClock, a clock that moves only when advance is called and runs the callbacks given to
 * schedule(seconds, repeats, callback) in order of their due times. TimerHandle controls a
 * scheduled timer: cancelling it, destroying it or assigning over it stops that timer. One test
 * checks that the system clock fires on the Qt event loop, and the last checks Console::Capture.
 */
#include "platform/foundation/Clock.h"
#include "platform/foundation/Console.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <vector>

using namespace platform::foundation;

TEST(TestClock, FiresTimersInDueOrderWithNowAtTheirDueTime)
{
    TestClock clock;
    const QDateTime start = clock.now();
    std::vector<std::pair<QString, qint64>> fired;
    // Each callback records its name and how many milliseconds after the start now() reads when it
    // runs, which shows that now() equals the timer's due time.
    auto record = [&](QString name) {
        return [&, name] { fired.emplace_back(name, start.msecsTo(clock.now())); };
    };
    TimerHandle heartbeat = clock.schedule(0.25, true, record("beat"));
    TimerHandle once = clock.schedule(0.6, false, record("once"));

    // One advance of 1 s fires every due timer in turn: beats at 250, 500, 750 and 1000 ms, with
    // the single shot interleaved at 600.
    clock.advance(1.0);

    const std::vector<std::pair<QString, qint64>> expected{
        {"beat", 250}, {"beat", 500}, {"once", 600}, {"beat", 750}, {"beat", 1000}};
    EXPECT_EQ(fired, expected);
    EXPECT_EQ(start.msecsTo(clock.now()), 1000);
    // A single-shot timer is inactive after it fires, while a repeating one stays active.
    EXPECT_FALSE(once.isActive());
    EXPECT_TRUE(heartbeat.isActive());
}

TEST(TestClock, CancelledAndDestroyedHandlesNeverFire)
{
    TestClock clock;
    int count = 0;
    TimerHandle cancelled = clock.schedule(1, false, [&] { ++count; });
    cancelled.cancel();
    { TimerHandle dropped = clock.schedule(1, true, [&] { ++count; }); }
    clock.advance(5);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(clock.pendingTimerCount(), 0);
}

TEST(TestClock, AssigningOverAHandleStopsItsTimer)
{
    TestClock clock;
    int first = 0;
    int second = 0;
    TimerHandle handle = clock.schedule(0.5, true, [&] { ++first; });
    // Assigning a new handle drops the old timer, so only the second fires, at 0.5 and 1.0 s,
    // leaving one pending timer.
    handle = clock.schedule(0.5, true, [&] { ++second; });
    clock.advance(1.0);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 2);
    EXPECT_EQ(clock.pendingTimerCount(), 1);
}

TEST(TestClock, CallbackMayCancelItselfAndScheduleAnother)
{
    TestClock clock;
    int ticks = 0;
    bool delayedFired = false;
    TimerHandle delayed;
    TimerHandle repeating;
    // Both handles are declared first so the callback can refer to them by reference. On the third
    // tick, at 0.3 s, it cancels itself and schedules a timer due 1.0 s later, at 1.3 s.
    repeating = clock.schedule(0.1, true, [&] {
        if (++ticks == 3) {
            repeating.cancel();
            delayed = clock.schedule(1.0, false, [&] { delayedFired = true; });
        }
    });
    clock.advance(1.0);
    EXPECT_EQ(ticks, 3);
    EXPECT_FALSE(delayedFired); // due at 1.3 s
    clock.advance(0.3);
    EXPECT_TRUE(delayedFired);
}

TEST(SystemClock, SingleShotFiresOnTheEventLoop)
{
    bool fired = false;
    TimerHandle handle = Clock::system().schedule(0.01, false, [&] { fired = true; });
    QElapsedTimer waited;
    waited.start();
    // The event loop is run in waits of up to 50 ms each until the timer fires, for at most 5 s
    // overall.
    while (!fired && waited.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    EXPECT_TRUE(fired);
}

TEST(Console, CaptureRecordsLinesWhileAlive)
{
    // A line written before the capture exists is not recorded; only lines written while it is
    // alive are.
    Console::line(QStringLiteral("before"));
    Console::Capture capture;
    Console::line(QStringLiteral("✅ done"));
    EXPECT_EQ(capture.lines(), QStringList{QStringLiteral("✅ done")});
    EXPECT_TRUE(capture.contains(QStringLiteral("✅ done")));
}
