/*
 * Drives AppMemoryManager with a manual clock and a fake reader of resident bytes, checking its 30
 * s checks, the 1024 MB limit, the periodic clean-up and failed readings. The fixture's reader
 * counts each call in reads and returns whatever resident holds at that moment, so a test sets
 * what the next check sees by assigning resident before advancing the clock. The observable
 * effects are the log lines captured under the manager's category and a spy on the shared
 * notification hub; cleanups() and highMemoryLines() count the lines.
 */
#include "Quorvane/core/AppMemoryManager.h"

#include "ConversionEngine/LogCapture.h"
#include "platform/foundation/NotificationHub.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using enginetests::LogCapture;
using platform::foundation::NotificationHub;
using platform::foundation::TestClock;
using Quorvane::AppMemoryManager;

namespace
{

// Bytes per MiB; the monitor reports bytes divided by this as megabytes, so 1500 * MiB reads as
// 1500.
constexpr uint64_t MiB = 1048576;
const QString cleanupLine = QStringLiteral("Performing memory cleanup");

class AppMemoryManagerTest : public ::testing::Test
{
protected:
    // The initialiser uses clock, which is declared before start and so is already built; start is
    // the instant a monitor made at once keeps as its last clean-up time.
    AppMemoryManagerTest()
        : start(clock.now())
    {
    }

    // The lambda captures this, so it sees later assignments to resident and counts every reading;
    // the monitor must not outlive the fixture.
    std::unique_ptr<AppMemoryManager> makeMonitor()
    {
        return std::make_unique<AppMemoryManager>(clock, [this] {
            ++reads;
            return resident;
        });
    }

    int cleanups() const { return log.count(QtInfoMsg, cleanupLine); }
    // Counts every critical line whatever its text, so a test also sees that no other error was
    // logged besides the expected one.
    int highMemoryLines() const
    {
        int n = 0;
        for (const auto& line : log.lines())
            n += line.type == QtCriticalMsg;
        return n;
    }

    LogCapture log { QStringLiteral("quorvane.AppMemoryManager") };
    TestClock clock;
    QDateTime start;
    uint64_t resident = 200 * MiB;
    int reads = 0;
    // NotificationHub is one shared instance, so this count builds up over the whole test unless
    // cleared, as the loop of the limit test does per case.
    QSignalSpy notifications { &NotificationHub::instance(),
        &NotificationHub::memoryPressureDetected };
};

} // namespace

TEST_F(AppMemoryManagerTest, StartsAtRestAndChecksEveryThirtySeconds)
{
    auto monitor = makeMonitor();
    EXPECT_FALSE(monitor->isMemoryPressureHigh());
    EXPECT_EQ(monitor->memoryUsageMB(), 0);
    EXPECT_EQ(monitor->lastCleanupTime(), start);
    EXPECT_EQ(log.count(QtInfoMsg, "AppMemoryManager initialized"), 1);
    EXPECT_EQ(monitor->property("memoryUsageMB").toDouble(), 0);

    // No reading before a full 30 s have passed: 29.9 s gives none, 30 s gives the first.
    clock.advance(29.9);
    EXPECT_EQ(reads, 0);
    clock.advance(0.1);
    EXPECT_EQ(reads, 1);
    EXPECT_EQ(monitor->memoryUsageMB(), 200);
    // 90 s more bring checks at 60, 90 and 120 s, so four readings in all.
    clock.advance(90);
    EXPECT_EQ(reads, 4);

    // Destroying the monitor must leave no timer pending on the test clock.
    monitor.reset();
    EXPECT_EQ(clock.pendingTimerCount(), 0);
}

TEST_F(AppMemoryManagerTest, OneCheckRaisesTheFlagAndNotifiesAboveTheLimitOnly)
{
    struct Case {
        uint64_t bytes;
        double megabytes;
        bool high;
        const char* line; // the error line, if any
    };
    // High only strictly above 1024 MB: exactly 1024 * MiB stays low, one byte more is 1024 +
    // 1/1048576 MB and logs as 1024.0MB; 1536 MiB plus 100 KiB is 1536 + 102400/1048576 =
    // 1536.09765625 MB, logged with one decimal as 1536.1MB.
    const std::vector<Case> cases {
        { 1500 * MiB, 1500, true, "High memory usage detected: 1500.0MB" },
        { 1024 * MiB, 1024, false, nullptr },
        { 1024 * MiB + 1, 1024 + 1.0 / MiB, true, "High memory usage detected: 1024.0MB" },
        { 1536 * MiB + 100 * 1024, 1536.09765625, true, "High memory usage detected: 1536.1MB" },
        { 300 * MiB, 300, false, nullptr },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        log.clear();
        notifications.clear();
        // Reset per case so that lastCleanupTime is compared with this case's monitor's own
        // creation instant.
        start = clock.now();
        resident = c.bytes;
        auto monitor = makeMonitor();
        QSignalSpy flag(monitor.get(), &AppMemoryManager::isMemoryPressureHighChanged);
        clock.advance(30);

        EXPECT_EQ(monitor->memoryUsageMB(), c.megabytes);
        EXPECT_EQ(monitor->isMemoryPressureHigh(), c.high);
        EXPECT_EQ(flag.count(), c.high ? 1 : 0);
        EXPECT_EQ(highMemoryLines(), c.line ? 1 : 0);
        if (c.line) {
            EXPECT_EQ(log.count(QtCriticalMsg, c.line), 1);
        }
        // Each check above the limit performs one clean-up and sends one notification.
        EXPECT_EQ(cleanups(), c.high ? 1 : 0);
        EXPECT_EQ(notifications.count(), c.high ? 1 : 0);
        // Only the periodic pass moves the clean-up time.
        EXPECT_EQ(monitor->lastCleanupTime(), start);
    }
}

// The periodic clean-up runs at the first check more than 300 s after the
// last one: exactly 300 s is not enough, so with checks every 30 s it falls
// at 330 s.
TEST_F(AppMemoryManagerTest, PeriodicCleanupAtNormalMemoryOnlyLogs)
{
    auto monitor = makeMonitor();
    clock.advance(300);
    EXPECT_EQ(cleanups(), 0);
    EXPECT_EQ(monitor->lastCleanupTime(), start);

    clock.advance(30);
    EXPECT_EQ(cleanups(), 1);
    EXPECT_EQ(notifications.count(), 0);
    EXPECT_EQ(monitor->lastCleanupTime(), start.addSecs(330));

    clock.advance(300);
    EXPECT_EQ(cleanups(), 1);
    clock.advance(30);
    EXPECT_EQ(cleanups(), 2);
    EXPECT_EQ(monitor->lastCleanupTime(), start.addSecs(660));
    EXPECT_EQ(notifications.count(), 0);
}

TEST_F(AppMemoryManagerTest, HighMemoryAtTheCleanupMarkCleansAndNotifiesTwice)
{
    auto monitor = makeMonitor();
    clock.advance(300);
    ASSERT_EQ(cleanups(), 0);

    resident = 2048 * MiB;
    // At 330 s the check is both above the limit and due for the periodic clean-up: the
    // high-memory path logs one error, cleans and notifies, then the periodic pass cleans again
    // and, memory being high, notifies again, giving two of each.
    clock.advance(30);
    EXPECT_TRUE(monitor->isMemoryPressureHigh());
    EXPECT_EQ(highMemoryLines(), 1);
    EXPECT_EQ(cleanups(), 2);
    EXPECT_EQ(notifications.count(), 2);
    EXPECT_EQ(monitor->lastCleanupTime(), start.addSecs(330));

    // The next check is an ordinary one: one clean-up, one notification.
    clock.advance(30);
    EXPECT_EQ(cleanups(), 3);
    EXPECT_EQ(notifications.count(), 3);
}

TEST_F(AppMemoryManagerTest, FallingBelowTheLimitClearsTheFlagSilently)
{
    resident = 1500 * MiB;
    auto monitor = makeMonitor();
    clock.advance(30);
    ASSERT_TRUE(monitor->isMemoryPressureHigh());
    ASSERT_EQ(notifications.count(), 1);

    QSignalSpy flag(monitor.get(), &AppMemoryManager::isMemoryPressureHighChanged);
    QSignalSpy usage(monitor.get(), &AppMemoryManager::memoryUsageMBChanged);
    log.clear();
    resident = 900 * MiB;
    clock.advance(30);
    EXPECT_FALSE(monitor->isMemoryPressureHigh());
    EXPECT_EQ(monitor->memoryUsageMB(), 900);
    ASSERT_EQ(flag.count(), 1);
    EXPECT_EQ(flag.at(0).at(0).toBool(), false);
    ASSERT_EQ(usage.count(), 1);
    EXPECT_EQ(usage.at(0).at(0).toDouble(), 900);
    // Falling below the limit sends no notification and logs nothing; only the two property
    // signals fire.
    EXPECT_EQ(notifications.count(), 1);
    EXPECT_TRUE(log.lines().empty());
}

// A reading that fails (0 bytes) leaves the published values as they were and
// logs nothing, but the periodic clean-up keeps its schedule; it announces
// high memory when the last good reading was high.
TEST_F(AppMemoryManagerTest, AFailedReadingChangesNothingButTheScheduleGoesOn)
{
    // A reading of zero bytes counts as a failed one.
    resident = 0;
    auto monitor = makeMonitor();
    QSignalSpy usage(monitor.get(), &AppMemoryManager::memoryUsageMBChanged);
    clock.advance(30);
    EXPECT_EQ(reads, 1);
    EXPECT_EQ(monitor->memoryUsageMB(), 0);
    EXPECT_FALSE(monitor->isMemoryPressureHigh());
    EXPECT_EQ(usage.count(), 0);
    EXPECT_EQ(log.lines().size(), 1u); // the initialisation line only

    resident = 1200 * MiB;
    clock.advance(30);
    ASSERT_TRUE(monitor->isMemoryPressureHigh());
    ASSERT_EQ(notifications.count(), 1);

    resident = 0;
    log.clear();
    clock.advance(240); // up to 300 s: failed readings only
    EXPECT_TRUE(monitor->isMemoryPressureHigh());
    EXPECT_EQ(monitor->memoryUsageMB(), 1200);
    EXPECT_TRUE(log.lines().empty());
    EXPECT_EQ(notifications.count(), 1);

    clock.advance(30); // 330 s
    EXPECT_EQ(cleanups(), 1);
    EXPECT_EQ(highMemoryLines(), 0);
    // The periodic pass notifies because the flag is still high from the 1200 MB reading, yet
    // writes no critical line, as no reading since was above the limit.
    EXPECT_EQ(notifications.count(), 2);
    EXPECT_EQ(monitor->lastCleanupTime(), start.addSecs(330));
}
