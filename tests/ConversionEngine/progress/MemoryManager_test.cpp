/*
 * Tests MemoryManager, which tracks sample buffers as active or pooled and estimates memory at
 * 4096 bytes per buffer. It reads resident memory once per second through the injected clock and
 * empties its pool when the pressure source signals. A raised pressure flag lasts five seconds,
 * and throttling follows either that flag or an estimate above 1 GiB. cleanup drops all buffers
 * and stops both monitoring and pressure handling for good, while the figures stay shared between
 * worker threads and the thread that advances the clock.
 */
#include "ConversionEngine/progress/MemoryManager.h"

#include "EngineTestSupport.h"
#include "LogCapture.h"

#include <QCoreApplication>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <thread>

using namespace ConversionEngine;
using enginetests::LogCapture;
using platform::foundation::ManualMemoryPressureSource;
using platform::foundation::TestClock;
using platform::media::SampleBuffer;

namespace
{

// A small stereo audio buffer. Its 64 data bytes do not matter, because the estimate counts every
// buffer as 4096 bytes.
SharedSampleBuffer makeBuffer()
{
    return std::make_shared<SampleBuffer>(
        SampleBuffer::audio({ 48000, 2, platform::media::SampleFormat::Float32, 0 },
            std::vector<uint8_t>(64), platform::media::MediaTime(0, 48000)));
}

std::vector<SharedSampleBuffer> makeBuffers(int count)
{
    std::vector<SharedSampleBuffer> buffers;
    for (int i = 0; i < count; ++i)
        buffers.push_back(makeBuffer());
    return buffers;
}

class MemoryManagerTest : public ::testing::Test
{
protected:
    // Builds a manager on the fixture's clock with a manual pressure source, kept as a plain
    // pointer so tests can trigger it. The resident-memory reader counts its calls and returns
    // resident, and the pool and active limits default to 50 and 20.
    std::unique_ptr<MemoryManager> makeManager(int pool = 50, int active = 20)
    {
        auto source = std::make_unique<ManualMemoryPressureSource>();
        pressure = source.get();
        MemoryManager::Environment environment;
        environment.clock = &clock;
        environment.pressureSource = std::move(source);
        environment.residentMemory = [this] {
            ++residentReads;
            return resident;
        };
        return std::make_unique<MemoryManager>(pool, active, std::move(environment));
    }

    void expectStats(const MemoryManager& manager, MemoryStats expected)
    {
        EXPECT_EQ(manager.getMemoryStats(), expected);
        EXPECT_EQ(manager.memoryUsage(), expected.currentUsage);
        EXPECT_EQ(manager.peakMemoryUsage(), expected.peakUsage);
    }

    LogCapture log { QStringLiteral("quorvane.MemoryManager") };
    TestClock clock;
    ManualMemoryPressureSource* pressure = nullptr;
    uint64_t resident = 0;
    int residentReads = 0;
};

} // namespace

TEST_F(MemoryManagerTest, FreshManagerReportsZeroAndMonitorsEverySecond)
{
    // Sets a resident-memory reading of 300 MiB.
    resident = 300 << 20;
    auto manager = makeManager();
    EXPECT_EQ(log.count(QtInfoMsg, "MemoryManager initialized with pool size: 50"), 1);
    EXPECT_TRUE(pressure->isRunning());
    expectStats(*manager, MemoryStats { 0, 0, 0, 0, false });
    EXPECT_FALSE(manager->shouldThrottleProcessing());

    clock.advance(3.0);
    // There is one read per second of clock time, and the reading does not enter the stats.
    EXPECT_EQ(residentReads, 3);
    EXPECT_EQ(manager->residentMemory(), 300 << 20);
    expectStats(*manager, MemoryStats { 0, 0, 0, 0, false });
}

TEST_F(MemoryManagerTest, CountsPooledAndActiveBuffers)
{
    auto manager = makeManager();
    const auto buffers = makeBuffers(3);
    for (const auto& buffer : buffers)
        manager->trackBuffer(buffer);
    expectStats(*manager, MemoryStats { 12288, 12288, 0, 3, false });

    // Releasing moves the buffer into the pool; usage is unchanged because pooled buffers still
    // count.
    manager->releaseBuffer(buffers[1]);
    expectStats(*manager, MemoryStats { 12288, 12288, 1, 2, false });
    EXPECT_EQ(manager->bufferPoolSize(), 1);

    // Acquiring hands back the pooled buffer and counts it as active again.
    const SharedSampleBuffer reused = manager->acquireBuffer();
    EXPECT_EQ(reused, buffers[1]);
    expectStats(*manager, MemoryStats { 12288, 12288, 0, 3, false });

    for (const auto& buffer : buffers)
        manager->releaseBuffer(buffer);
    // cleanup empties the pool and active set but keeps the peak of 12288.
    manager->cleanup();
    expectStats(*manager, MemoryStats { 0, 12288, 0, 0, false });
}

TEST_F(MemoryManagerTest, PoolKeepsAtMostItsLimit)
{
    auto manager = makeManager();
    const auto buffers = makeBuffers(53);
    for (const auto& buffer : buffers)
        manager->trackBuffer(buffer);
    // Releasing 51 buffers into a pool limited to 50 lets the last one go. Usage falls to 52 ×
    // 4096 while the peak stays at 53 × 4096.
    for (int i = 0; i < 51; ++i)
        manager->releaseBuffer(buffers[static_cast<size_t>(i)]);
    // 50 pooled; the 51st was let go; two still active.
    expectStats(*manager, MemoryStats { 52 * 4096, 53 * 4096, 50, 2, false });

    // The pool hands out its oldest buffer first.
    EXPECT_EQ(manager->acquireBuffer(), buffers[0]);
}

TEST_F(MemoryManagerTest, EmptyPoolLogsOnlyAtTheActiveLimit)
{
    // Each pair gives the active buffer count and the expected error lines. With an empty pool
    // acquireBuffer returns null, and the error is logged only once the active count reaches the
    // limit of 20.
    const std::pair<int, int> cases[] = { { 19, 0 }, { 20, 1 }, { 25, 1 } };
    for (const auto& [active, errorLines] : cases) {
        auto manager = makeManager(50, 20);
        const auto buffers = makeBuffers(active);
        for (const auto& buffer : buffers)
            manager->trackBuffer(buffer);
        // Clearing the log means only the lines from this acquireBuffer call are counted.
        log.clear();
        EXPECT_EQ(manager->acquireBuffer(), nullptr);
        EXPECT_EQ(log.count(QtCriticalMsg, "Buffer pool exhausted and active buffer limit reached"),
            errorLines)
            << active << " active";
    }
}

TEST_F(MemoryManagerTest, PressureEmptiesThePoolAndRaisesTheFlagForFiveSeconds)
{
    auto manager = makeManager();
    QSignalSpy flag(manager.get(), &MemoryManager::isMemoryPressureHighChanged);
    const auto buffers = makeBuffers(3);
    for (const auto& buffer : buffers) {
        manager->trackBuffer(buffer);
        manager->releaseBuffer(buffer);
    }
    ASSERT_EQ(manager->bufferPoolSize(), 3);

    // Triggering raises the flag and empties the pool at once. The usage estimate still reads
    // 12288 until the next one-second monitor tick recomputes it.
    pressure->trigger();
    EXPECT_TRUE(manager->isMemoryPressureHigh());
    EXPECT_TRUE(manager->shouldThrottleProcessing());
    EXPECT_EQ(manager->bufferPoolSize(), 0);
    // The estimate catches up at the next statistics update.
    expectStats(*manager, MemoryStats { 12288, 12288, 0, 0, true });
    EXPECT_EQ(log.count(QtCriticalMsg, "Memory pressure detected - cleaning up buffers"), 1);
    EXPECT_EQ(log.count(QtInfoMsg, "Removed 3 buffers from pool due to memory pressure"), 1);

    // The flag lasts five seconds from the trigger: after 1 + 3.99 s it is still high, and after
    // 5.0 s it clears. Its signal fires twice, once on rising and once on falling.
    clock.advance(1.0);
    EXPECT_EQ(manager->memoryUsage(), 0);
    clock.advance(3.99);
    EXPECT_TRUE(manager->isMemoryPressureHigh());
    clock.advance(0.01);
    EXPECT_FALSE(manager->isMemoryPressureHigh());
    EXPECT_FALSE(manager->shouldThrottleProcessing());
    EXPECT_EQ(flag.count(), 2);
}

TEST_F(MemoryManagerTest, ThrottlesAboveOneGibibyteOfBuffers)
{
    auto manager = makeManager();
    // Exactly 1 GiB by the estimate; empty buffers count as much as full ones.
    std::vector<SharedSampleBuffer> buffers;
    // 262144 × 4096 is exactly 2^30 bytes, which is not above the limit; the next buffer pushes
    // the estimate over it.
    for (int i = 0; i < 262144; ++i) {
        buffers.push_back(std::make_shared<SampleBuffer>());
        manager->trackBuffer(buffers.back());
    }
    EXPECT_FALSE(manager->shouldThrottleProcessing());
    buffers.push_back(makeBuffer());
    manager->trackBuffer(buffers.back());
    EXPECT_TRUE(manager->shouldThrottleProcessing());
    // cleanup drops the buffers from the estimate, which ends the throttling.
    manager->cleanup();
    EXPECT_FALSE(manager->shouldThrottleProcessing());
}

TEST_F(MemoryManagerTest, CleanupStopsMonitoringForGood)
{
    auto manager = makeManager();
    const auto buffers = makeBuffers(2);
    manager->trackBuffer(buffers[0]);
    manager->releaseBuffer(buffers[0]);
    manager->trackBuffer(buffers[1]);

    manager->cleanup();
    // Both the pooled and the active buffer are dropped, while the peak of 8192 remains.
    expectStats(*manager, MemoryStats { 0, 8192, 0, 0, false });
    EXPECT_EQ(log.count(QtInfoMsg, "MemoryManager cleanup completed"), 1);
    EXPECT_FALSE(pressure->isRunning());

    const int readsBefore = residentReads;
    clock.advance(5.0);
    // No resident-memory reads happen after cleanup.
    EXPECT_EQ(residentReads, readsBefore);
    pressure->start(); // even a source that signals again is no longer heard
    pressure->trigger();
    EXPECT_FALSE(manager->isMemoryPressureHigh());

    // Tracking still works after cleanup, and one buffer counts as 4096 bytes.
    manager->trackBuffer(buffers[1]);
    EXPECT_EQ(manager->memoryUsage(), 4096);
}

TEST_F(MemoryManagerTest, CleanupKeepsARaisedFlagUntilItsReset)
{
    auto manager = makeManager();
    pressure->trigger();
    // A flag raised before cleanup survives it, and its five-second reset still runs.
    manager->cleanup();
    EXPECT_TRUE(manager->isMemoryPressureHigh());
    clock.advance(5.0);
    EXPECT_FALSE(manager->isMemoryPressureHigh());
}

TEST_F(MemoryManagerTest, WorkersAndTheGuiThreadShareTheFigures)
{
    auto manager = makeManager();
    // Each worker, 2000 times over, reuses a pooled buffer or makes a new one, tracks it, asks
    // whether to throttle and releases it.
    auto work = [&] {
        for (int i = 0; i < 2000; ++i) {
            SharedSampleBuffer buffer = manager->acquireBuffer();
            if (!buffer)
                buffer = makeBuffer();
            manager->trackBuffer(buffer);
            (void)manager->shouldThrottleProcessing();
            manager->releaseBuffer(buffer);
        }
    };
    std::thread first(work);
    std::thread second(work);
    // Meanwhile this thread reads the stats and advances the clock, which runs the monitor here
    // while the workers change the figures.
    for (int i = 0; i < 200; ++i) {
        (void)manager->getMemoryStats();
        clock.advance(1.0); // monitor ticks on this thread meanwhile
    }
    first.join();
    second.join();
    const MemoryStats stats = manager->getMemoryStats();
    // Once both workers finish every buffer has been released: none are active, the pool stays
    // within its limit, and usage matches the pooled buffers alone.
    EXPECT_EQ(stats.activeBuffers, 0);
    EXPECT_LE(stats.bufferPoolSize, 50);
    EXPECT_EQ(stats.currentUsage, stats.bufferPoolSize * 4096);
    QCoreApplication::processEvents();
}
