/*
 * Drives LinuxMemoryPressureSource with fake files in a temporary folder and a TestClock, so a
 * poll happens only when the test advances the clock. The pressure file holds "some" and "full"
 * stall lines, and the cgroup side is a membership file plus memory.events counts under a root
 * folder. Tests rewrite these files between polls and count pressureDetected signals with a
 * QSignalSpy. They show one signal per rise above the stall threshold, a signal when a high or max
 * count grows, at most one signal per poll, and silence from a stopped source or one with no
 * files.
 */
#include "platform/foundation/LinuxMemoryPressureSource.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace platform::foundation;

namespace
{

// Creates missing parent folders first, since the cgroup paths are nested several levels deep;
// truncating makes each write fully replace what the last poll read.
void writeFile(const QString& path, const QString& text)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text.toLatin1());
}

// Only the "some avg10" figure varies; every other figure on both lines is fixed filler.
QString psi(const char* someAvg10)
{
    return QStringLiteral("some avg10=%1 avg60=1.00 avg300=0.50 total=123456\n"
                          "full avg10=0.00 avg60=0.00 avg300=0.00 total=0\n")
        .arg(QLatin1String(someAvg10));
}

// Builds a memory.events body in which only the high and max counts are set; the other counters
// stay 0.
QString memoryEvents(int high, int max)
{
    return QStringLiteral("low 0\nhigh %1\nmax %2\noom 0\noom_kill 0\n").arg(high).arg(max);
}

class LinuxMemoryPressureSourceTest : public ::testing::Test
{
protected:
    testsupport::TempDir dir;
    TestClock clock;
    // All three paths point into the temporary folder, and none exists until a test writes it,
    // which is how a source can be left without information.
    MemoryPressureFiles files { dir.file(QStringLiteral("pressure/memory")),
        dir.file(QStringLiteral("self/cgroup")), dir.file(QStringLiteral("cgroup")) };

    // Advances one poll at a time and returns how many signals came.
    int signalsAfterPoll(QSignalSpy& spy)
    {
        const qsizetype before = spy.count();
        // Advancing by exactly one poll interval gives one poll, so the difference in the spy's
        // count is that poll's signals.
        clock.advance(LinuxMemoryPressureSource::pollIntervalSeconds);
        return static_cast<int>(spy.count() - before);
    }
};

} // namespace

TEST_F(LinuxMemoryPressureSourceTest, StallSignalsOncePerRiseAboveTenPercent)
{
    writeFile(files.pressureFile, psi("0.00"));
    LinuxMemoryPressureSource source(clock, files);
    ASSERT_TRUE(source.hasPressureInformation());
    QSignalSpy spy(&source, &MemoryPressureSource::pressureDetected);
    source.start();

    // Each step writes an avg10 value and expects that many signals after one poll. A value must
    // go above 10 to signal, and then it stays quiet until a value below 10 re-arms it: 12.50
    // signals, 35.00 and 11.00 do not, 9.99 re-arms, and 10.01 signals again. Unreadable "garbage"
    // counts as no stall, so it re-arms as well, and 50.00 then signals.
    const std::vector<std::pair<const char*, int>> steps {
        { "0.00", 0 }, { "10.00", 0 }, // at the threshold is not above it
        { "12.50", 1 }, { "35.00", 0 }, { "11.00", 0 }, // still the same rise
        { "9.99", 0 }, { "10.01", 1 }, // re-armed after dropping
        { "garbage", 0 }, { "50.00", 1 }, // unreadable counts as no stall
    };
    for (const auto& [avg10, expected] : steps) {
        writeFile(files.pressureFile, psi(avg10));
        EXPECT_EQ(signalsAfterPoll(spy), expected) << avg10;
    }
}

TEST_F(LinuxMemoryPressureSourceTest, CgroupLimitEventsSignalWhenTheyGrow)
{
    // cgroup v2 alone or below "unified" on a hybrid system.
    for (const QString& mount : { QString(), QStringLiteral("/unified") }) {
        SCOPED_TRACE(mount.toStdString());
        const QString leaf = files.cgroupRoot + mount + QStringLiteral("/user.slice/app.scope");
        const QString parent = files.cgroupRoot + mount + QStringLiteral("/user.slice");
        // The membership file has a v1 controller line and the v2 "0::" line; the leaf folder
        // written below is the "0::" path under the cgroup root plus the mount.
        writeFile(files.cgroupMembershipFile,
            QStringLiteral("4:memory:/other\n0::/user.slice/app.scope\n"));
        // The leaf starts at high 3 and max 1 and the parent at zeros; only growth after start is
        // meant to signal.
        writeFile(leaf + QStringLiteral("/memory.events"), memoryEvents(3, 1));
        writeFile(parent + QStringLiteral("/memory.events"), memoryEvents(0, 0));

        LinuxMemoryPressureSource source(clock, files);
        // The cgroup files alone are enough for the source to have information.
        ASSERT_TRUE(source.hasPressureInformation()); // no pressure file at all
        QSignalSpy spy(&source, &MemoryPressureSource::pressureDetected);
        source.start();
        EXPECT_EQ(signalsAfterPoll(spy), 0); // counts from before start do not count

        writeFile(leaf + QStringLiteral("/memory.events"), memoryEvents(4, 1));
        EXPECT_EQ(signalsAfterPoll(spy), 1);
        EXPECT_EQ(signalsAfterPoll(spy), 0);
        // Growth of the parent's max count also signals, so the leaf's parent folder is watched as
        // well.
        writeFile(parent + QStringLiteral("/memory.events"), memoryEvents(0, 2));
        EXPECT_EQ(signalsAfterPoll(spy), 1);
        // A garbled events file gives no signal rather than being read as a change.
        writeFile(leaf + QStringLiteral("/memory.events"), QStringLiteral("garbled"));
        EXPECT_EQ(signalsAfterPoll(spy), 0);

        source.stop();
        // Removing the tree keeps the first pass's files from being read during the "/unified"
        // pass.
        QDir(files.cgroupRoot).removeRecursively();
    }
}

TEST_F(LinuxMemoryPressureSourceTest, StallAndLimitInOnePollSignalOnce)
{
    writeFile(files.pressureFile, psi("1.00"));
    // "0::/" places the process at the cgroup root, so memory.events is read straight from there.
    writeFile(files.cgroupMembershipFile, QStringLiteral("0::/\n"));
    writeFile(files.cgroupRoot + QStringLiteral("/memory.events"), memoryEvents(0, 0));
    LinuxMemoryPressureSource source(clock, files);
    QSignalSpy spy(&source, &MemoryPressureSource::pressureDetected);
    source.start();

    writeFile(files.pressureFile, psi("20.00"));
    writeFile(files.cgroupRoot + QStringLiteral("/memory.events"), memoryEvents(5, 0));
    // A stall above 10 and a grown high count in the same poll still give just one signal.
    EXPECT_EQ(signalsAfterPoll(spy), 1);
}

TEST_F(LinuxMemoryPressureSourceTest, StoppedOrUninformedSourceNeverSignals)
{
    LinuxMemoryPressureSource blind(clock, files); // none of the files exist
    EXPECT_FALSE(blind.hasPressureInformation());
    QSignalSpy blindSpy(&blind, &MemoryPressureSource::pressureDetected);
    blind.start();
    // Five seconds cover several poll intervals, yet a source without information sends nothing.
    clock.advance(5);
    EXPECT_EQ(blindSpy.count(), 0);

    writeFile(files.pressureFile, psi("0.00"));
    LinuxMemoryPressureSource source(clock, files);
    QSignalSpy spy(&source, &MemoryPressureSource::pressureDetected);
    source.start();
    EXPECT_TRUE(source.isRunning());
    source.stop();
    EXPECT_FALSE(source.isRunning());
    writeFile(files.pressureFile, psi("90.00"));
    clock.advance(5);
    EXPECT_EQ(spy.count(), 0);

    source.start(); // restarting watches again
    // The stall written while stopped is still above 10, so the first poll after restarting
    // signals it.
    EXPECT_EQ(signalsAfterPoll(spy), 1);
}

TEST(MemoryPressureSource, SystemSourceStartsAndStops)
{
    TestClock clock;
    std::unique_ptr<MemoryPressureSource> source = MemoryPressureSource::createSystem(clock);
    ASSERT_TRUE(source);
    source->start();
    clock.advance(3); // reads the machine's real files, if any
    source->stop();
    // After stop no timer is left pending on the clock, whatever pressure files this machine has.
    EXPECT_EQ(clock.pendingTimerCount(), 0);
}
