// A loudness measurement starts at once whatever else is queued: it runs on
// the level pool, which nothing but level measurements takes, and on the
// waiting thread itself when another measurement holds every level thread.

#include "AudioConverterTestSupport.h"
#include "LevelTestSignals.h"

#include "ConversionEngine/levels/AudioLevelAnalysis.h"
#include "ConversionEngine/levels/LevelAnalysisPool.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QThreadPool>

#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>

namespace
{

using namespace ConversionEngine;

// Stand-ins for long work: each blocks until the gate opens.
class Gate
{
public:
    std::function<void()> blocker()
    {
        return [this] {
            std::unique_lock lock(mutex_);
            ++waiting_;
            changed_.notify_all();
            changed_.wait(lock, [this] { return open_; });
            --waiting_;
            changed_.notify_all();
        };
    }
    void waitUntilWaiting(int count)
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return waiting_ >= count; });
    }
    // Opens the gate and waits until every blocker has left it.
    void open()
    {
        std::unique_lock lock(mutex_);
        open_ = true;
        changed_.notify_all();
        changed_.wait(lock, [this] { return waiting_ == 0; });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int waiting_ = 0;
    bool open_ = false;
};

class LoudnessMeasurementThread : public testing::Test
{
protected:
    void SetUp() override
    {
        // A 1 kHz tone at −23 dBFS, long enough for the level pool to measure
        // in segments where it has threads to spare.
        const std::vector<float> samples = LevelTestSignals::sine(8000, 2, 30.0, -23);
        path = audiotest::writeFloatWav(dir.file(QStringLiteral("in.wav")), 8000, 2, samples);
    }
    void TearDown() override { LevelAnalysisPool::setThreadCountForTesting(0); }

    // Measures for a −16 LUFS conversion on a thread of its own, as a
    // converter's worker does; the future is ready once the gains are known.
    std::future<AudioLevelGains> measure() const
    {
        return std::async(std::launch::async, [path = path] {
            return AudioLevelAnalysis::measureGains(path, AudioLevelTarget::integratedLUFS(-16));
        });
    }

    // The gains of a measurement on this thread with nothing else to do.
    void expectGainsOfTheTone(std::future<AudioLevelGains>& gains) const
    {
        const AudioLevelGains expected = AudioLevelGains::forLoudness(
            -16, AudioLevelAnalysis::analyzeIntegratedLoudness(path));
        EXPECT_GT(expected.lufsGain, 1.0f);
        EXPECT_EQ(gains.get().lufsGain, expected.lufsGain);
    }

    // Only against a hang: the measurement itself takes milliseconds, and
    // behind the stand-ins it would never end.
    static constexpr std::chrono::seconds hangGuard { 60 };

    testsupport::TempDir dir;
    QString path;
};

TEST_F(LoudnessMeasurementThread, StartsWhileTheGlobalPoolIsFullOfReadings)
{
    QThreadPool& global = *QThreadPool::globalInstance();
    Gate readings;
    const int threads = global.maxThreadCount();
    // Every thread reading, and as many readings again queued behind them.
    for (int i = 0; i < 2 * threads; ++i)
        global.start(readings.blocker());
    readings.waitUntilWaiting(threads);

    std::future<AudioLevelGains> gains = measure();
    const bool ended = gains.wait_for(hangGuard) == std::future_status::ready;
    readings.open();
    global.waitForDone();
    ASSERT_TRUE(ended) << "the measurement waited behind the readings";
    expectGainsOfTheTone(gains);
}

TEST_F(LoudnessMeasurementThread, RunsOnTheWaitingThreadWhenEveryLevelThreadIsTaken)
{
    LevelAnalysisPool::setThreadCountForTesting(2);
    Gate otherMeasurement;
    ASSERT_TRUE(LevelAnalysisPool::tryStart(otherMeasurement.blocker()));
    ASSERT_TRUE(LevelAnalysisPool::tryStart(otherMeasurement.blocker()));
    EXPECT_FALSE(LevelAnalysisPool::tryStart([] {}));
    otherMeasurement.waitUntilWaiting(2);

    std::future<AudioLevelGains> gains = measure();
    const bool ended = gains.wait_for(hangGuard) == std::future_status::ready;
    otherMeasurement.open();
    ASSERT_TRUE(ended) << "the measurement waited for a level thread";
    expectGainsOfTheTone(gains);
}

} // namespace
