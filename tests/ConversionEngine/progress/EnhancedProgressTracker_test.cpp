/*
 * Tests EnhancedProgressTracker, a QObject that validates progress values and builds status texts
 * from the current phase. It runs two timers on the injected TestClock: a 0.25 s heartbeat that
 * blinks an empty status, and a stall check that replaces the status after more than five seconds
 * without progress. startTracking resets progress and any pending cancellation and starts both
 * timers. completeTracking and requestCancellation end a run after a delay, while stopTracking
 * ends it at once and drops the timers. Metrics accumulate across runs, but the remaining-time
 * estimate uses only the current run, and calls made from another thread are queued to the
 * tracker's own thread.
 */
#include "ConversionEngine/progress/EnhancedProgressTracker.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QThread>

#include "EngineTestSupport.h"

#include <gtest/gtest.h>

#include <thread>

using namespace ConversionEngine;
using platform::foundation::TestClock;

namespace
{

class TrackerTest : public ::testing::Test
{
protected:
    TestClock clock;
    // The tracker is declared after the clock, so it is destroyed first and never outlives the
    // clock it schedules on.
    EnhancedProgressTracker tracker { clock };
};

} // namespace

TEST_F(TrackerTest, NewTrackerIsIdleAndReady)
{
    EXPECT_EQ(tracker.progress(), 0.0);
    EXPECT_EQ(tracker.statusMessage(), "Ready");
    EXPECT_FALSE(tracker.isActive());
    EXPECT_EQ(tracker.currentPhase(), ConversionPhase::initializing);
    EXPECT_FALSE(tracker.heartbeatActive());
    EXPECT_EQ(tracker.detailedMetrics(), ConversionMetrics {});
    clock.advance(10);
    // With no run started there is no timer, so advancing the clock leaves the status as it is.
    EXPECT_EQ(tracker.statusMessage(), "Ready"); // nothing runs before a start
}

TEST_F(TrackerTest, StartTrackingNamesThePhaseInLowerCase)
{
    const std::pair<ConversionPhase, QString> cases[] = {
        { ConversionPhase::initializing, "Starting initializing..." },
        { ConversionPhase::loading, "Starting loading file..." },
        { ConversionPhase::processingAudio, "Starting processing audio..." },
    };
    for (const auto& [phase, expected] : cases) {
        // This value is set before the start so the test can check that startTracking resets
        // progress to 0. The status uses the phase's raw value in lower case, for example "Loading
        // File" becomes "loading file".
        tracker.updateProgress(0.6);
        tracker.startTracking(phase);
        EXPECT_EQ(tracker.statusMessage(), expected);
        EXPECT_EQ(tracker.currentPhase(), phase);
        EXPECT_TRUE(tracker.isActive());
        EXPECT_EQ(tracker.progress(), 0.0);
    }
}

TEST_F(TrackerTest, ProgressIsValidatedAgainstTheLastAcceptedValue)
{
    struct Case {
        double last;
        double update;
        double expected;
    };
    // A drop of 0.05 from the last value is ignored, but a drop of 0.15 is accepted. A rise of
    // only 0.0004 is raised to a 0.001 step, and 0.9995 + 0.001 is capped at 1.0. Values outside
    // 0…1 are clamped.
    const Case cases[] = {
        { 0.50, 0.45, 0.50 }, // small regression ignored
        { 0.50, 0.35, 0.35 }, // large regression accepted
        { 0.500, 0.5004, 0.501 }, // tiny step bumped to the minimum step
        { 0.50, 0.50, 0.50 },
        { 0.0, 1.7, 1.0 }, // clamped
        { 0.0, -0.2, 0.0 }, // clamped
        { 0.9995, 0.9999, 1.0 }, // the bump never leaves 0...1
        { 0.30, 0.80, 0.80 },
    };
    for (const Case& c : cases) {
        // Each case restarts the tracker, which resets progress to 0, so c.last is always accepted
        // as a rise from zero.
        tracker.startTracking();
        tracker.updateProgress(c.last);
        tracker.updateProgress(c.update);
        EXPECT_DOUBLE_EQ(tracker.progress(), c.expected) << c.last << " -> " << c.update;
    }
}

TEST_F(TrackerTest, UpdateWithoutMessageShowsThePhaseText)
{
    // Mid-run phases append the whole percent, truncated, so 0.999 shows 99% rather than 100%. The
    // early phases, verifying and completed use fixed texts.
    const std::tuple<ConversionPhase, double, QString> cases[] = {
        { ConversionPhase::initializing, 0.1, "Initializing conversion engine..." },
        { ConversionPhase::loading, 0.1, "Loading and analyzing media file..." },
        { ConversionPhase::analyzing, 0.1, "Analyzing media properties and format..." },
        { ConversionPhase::configuring, 0.1, "Configuring conversion settings..." },
        { ConversionPhase::processingVideo, 0.5, "Processing video stream... (50%)" },
        { ConversionPhase::encodingFrames, 0.37, "Encoding video frames... (37%)" },
        { ConversionPhase::processingAudio, 0.999, "Processing audio stream... (99%)" },
        { ConversionPhase::finalizing, 0.0, "Finalizing conversion... (0%)" },
        { ConversionPhase::writing, 1.0, "Writing output file... (100%)" },
        { ConversionPhase::verifying, 0.9, "Verifying output file integrity..." },
        { ConversionPhase::completed, 1.0, "✅ Conversion completed successfully!" },
    };
    for (const auto& [phase, value, expected] : cases) {
        tracker.startTracking();
        tracker.updateProgress(value, std::nullopt, phase);
        EXPECT_EQ(tracker.statusMessage(), expected);
        EXPECT_EQ(tracker.currentPhase(), phase);
    }

    // A nullopt phase keeps the current phase, and a given message takes the place of the phase
    // text. An empty QString is shown as empty rather than replaced, so nullopt and empty mean
    // different things.
    tracker.updateProgress(0.2, QStringLiteral("Copying"), std::nullopt);
    EXPECT_EQ(tracker.statusMessage(), "Copying");
    tracker.updateProgress(0.3, QString());
    EXPECT_EQ(tracker.statusMessage(), "");
}

TEST_F(TrackerTest, HeartbeatBlinksAndFillsOnlyAnEmptyStatus)
{
    tracker.startTracking();
    // The empty message leaves a blank status for the heartbeat to fill.
    tracker.updateProgress(0.1, QString()); // sets heartbeatActive
    ASSERT_TRUE(tracker.heartbeatActive());
    QStringList seen;
    // Each 0.25 s tick alternates a hollow and a filled dot in front of the current phase's raw
    // value.
    for (int tick = 0; tick < 4; ++tick) {
        clock.advance(0.25);
        seen << tracker.statusMessage();
    }
    EXPECT_EQ(seen,
        QStringList({ "○ Initializing...", "● Initializing...", "○ Initializing...",
            "● Initializing..." }));

    tracker.startTracking(ConversionPhase::loading);
    tracker.updateProgress(0.2); // a default text
    const QString text = tracker.statusMessage();
    const bool before = tracker.heartbeatActive();
    clock.advance(0.25);
    // The heartbeat flag still toggles on the tick, but a non-empty status is left untouched.
    EXPECT_NE(tracker.heartbeatActive(), before);
    EXPECT_EQ(tracker.statusMessage(), text);
    tracker.startTracking();
    // One second holds four heartbeat ticks, none of which touch the non-empty start text.
    clock.advance(1.0);
    EXPECT_EQ(tracker.statusMessage(), "Starting initializing...");
}

TEST_F(TrackerTest, StagnationReplacesTheStatusAfterMoreThanFiveSeconds)
{
    tracker.startTracking();
    tracker.updateProgress(0.4, std::nullopt, ConversionPhase::processingVideo);
    const QString progressText = "Processing video stream... (40%)";

    struct Step {
        double at; // seconds since the last progress
        int events;
        QString status;
    };
    // The stall check runs every 0.1 s once more than 5 s have passed, so the event count is
    // (seconds − 5.0) × 10; for example, 9.9 s gives 49. The message changes at 10, 30 and 60 s.
    const Step steps[] = {
        { 5.0, 0, progressText }, // exactly the threshold is not a stall
        { 5.1, 1, "Processing... (analyzing complex media)" },
        { 6.0, 10, "Processing... (analyzing complex media)" },
        { 9.9, 49, "Processing... (analyzing complex media)" },
        { 10.0, 50, "Processing... (handling large file section)" },
        { 29.9, 249, "Processing... (handling large file section)" },
        { 30.0, 250, "Processing... (encoding complex video segment)" },
        { 59.9, 549, "Processing... (encoding complex video segment)" },
        { 60.0, 550, "Processing... (working on challenging media section)" },
    };
    double now = 0;
    for (const Step& step : steps) {
        // Advancing by the difference keeps the total clock time equal to step.at since the
        // progress update.
        clock.advance(step.at - now);
        now = step.at;
        EXPECT_EQ(tracker.detailedMetrics().stagnationEvents, step.events) << step.at;
        EXPECT_EQ(tracker.statusMessage(), step.status) << step.at;
    }
    EXPECT_TRUE(tracker.isActive());
    // lastUpdateTime follows the latest stall check, while the stall length is still measured from
    // the last progress value.
    EXPECT_EQ(tracker.detailedMetrics().lastUpdateTime, clock.now());

    // Every check adds the whole stall so far: 5.1 + 5.2 + ... + 60.0.
    double expectedTotal = 0;
    // There are 550 terms from 5.1 to 60.0, summing to (51 + 600) × 550 / 2 / 10 = 17902.5 s.
    // EXPECT_NEAR absorbs the floating-point rounding of the summation.
    for (int tenth = 51; tenth <= 600; ++tenth)
        expectedTotal += tenth / 10.0;
    EXPECT_NEAR(tracker.detailedMetrics().totalStagnationTime, expectedTotal, 1e-6);

    // Progress ends the stall.
    tracker.updateProgress(0.5, std::nullopt, ConversionPhase::processingVideo);
    // Five seconds after the new value is not yet a stall, so the phase text returns and the event
    // count stays at 550.
    clock.advance(5.0);
    EXPECT_EQ(tracker.statusMessage(), "Processing video stream... (50%)");
    EXPECT_EQ(tracker.detailedMetrics().stagnationEvents, 550);
}

TEST_F(TrackerTest, CancellationStopsAtTheNextHeartbeat)
{
    int callbackCalls = 0;
    tracker.startTracking(ConversionPhase::initializing, [&] { ++callbackCalls; });
    clock.advance(0.3); // heartbeat at 0.25 has run; the next is at 0.5
    tracker.requestCancellation();
    // The callback has already run once, at the 0.25 s heartbeat.
    EXPECT_EQ(callbackCalls, 1);
    EXPECT_EQ(tracker.statusMessage(), "⏹️ Cancellation requested...");
    EXPECT_TRUE(tracker.isActive());
    EXPECT_TRUE(tracker.cancellationRequested());

    // Cancellation takes effect at the 0.5 s heartbeat: at 0.3 + 0.19 = 0.49 s the tracker is
    // still active, and at 0.50 s it is not.
    clock.advance(0.19);
    EXPECT_TRUE(tracker.isActive());
    clock.advance(0.01);
    EXPECT_FALSE(tracker.isActive());
    EXPECT_FALSE(tracker.heartbeatActive());
    EXPECT_EQ(tracker.statusMessage(), "❌ Conversion cancelled by user");
    const ConversionMetrics metrics = tracker.detailedMetrics();
    EXPECT_TRUE(metrics.isFailed);
    EXPECT_FALSE(metrics.isCompleted);
    EXPECT_EQ(metrics.errorMessage, "Conversion cancelled by user");
    EXPECT_EQ(metrics.endTime, clock.now());
    // Stopping removes both the heartbeat timer and the stall timer from the clock.
    EXPECT_EQ(clock.pendingTimerCount(), 0);
    EXPECT_EQ(callbackCalls, 1); // stopping drops the callback without calling it
}

TEST_F(TrackerTest, CancellationOfAnIdleTrackerIsClearedByTheNextStart)
{
    // On an idle tracker only the status changes; no timer runs, so the tracker stays inactive.
    tracker.requestCancellation();
    EXPECT_EQ(tracker.statusMessage(), "⏹️ Cancellation requested...");
    clock.advance(1.0);
    EXPECT_FALSE(tracker.isActive());

    tracker.startTracking();
    // startTracking clears the pending request, so the new run is not cancelled at its first
    // heartbeat.
    EXPECT_FALSE(tracker.cancellationRequested());
    clock.advance(1.0);
    EXPECT_TRUE(tracker.isActive());
}

TEST_F(TrackerTest, CompletionStopsOneSecondLater)
{
    tracker.startTracking();
    tracker.updateProgress(0.7, std::nullopt, ConversionPhase::writing);
    tracker.completeTracking(QStringLiteral("done"));
    EXPECT_EQ(tracker.progress(), 1.0);
    EXPECT_EQ(tracker.currentPhase(), ConversionPhase::completed);
    EXPECT_EQ(tracker.statusMessage(), "done");
    EXPECT_TRUE(tracker.isActive());
    EXPECT_TRUE(tracker.detailedMetrics().isCompleted);
    EXPECT_EQ(tracker.detailedMetrics().endTime, clock.now());

    // Completion keeps the tracker active for exactly one second, with no stall checks counted
    // during that time.
    clock.advance(0.99);
    EXPECT_TRUE(tracker.isActive());
    EXPECT_EQ(tracker.detailedMetrics().stagnationEvents, 0);
    clock.advance(0.01);
    EXPECT_FALSE(tracker.isActive());
    EXPECT_EQ(tracker.statusMessage(), "done");
    EXPECT_TRUE(tracker.detailedMetrics().isCompleted);
    EXPECT_EQ(clock.pendingTimerCount(), 0);
}

TEST_F(TrackerTest, CompletionIsNeverStalled)
{
    tracker.startTracking();
    tracker.updateProgress(0.5);
    clock.advance(4.0);
    tracker.completeTracking(QStringLiteral("done"));
    clock.advance(0.99); // more than five seconds since the last progress value
    EXPECT_EQ(tracker.statusMessage(), "done");
    EXPECT_EQ(tracker.detailedMetrics().stagnationEvents, 0);
}

TEST_F(TrackerTest, CancellationPendingAtCompletionEndsAsFailure)
{
    tracker.startTracking();
    tracker.requestCancellation();
    // A cancellation pending at completion takes over at the next heartbeat, at 0.25 s, before the
    // one-second completion stop.
    tracker.completeTracking(QStringLiteral("done"));
    clock.advance(0.25);
    EXPECT_FALSE(tracker.isActive());
    EXPECT_EQ(tracker.statusMessage(), "❌ Conversion cancelled by user");
    EXPECT_TRUE(tracker.detailedMetrics().isFailed);
}

TEST_F(TrackerTest, RestartWithinTheSecondAfterCompletionKeepsTheNewRun)
{
    tracker.startTracking();
    tracker.completeTracking(QStringLiteral("✅ 1 files converted successfully."));
    clock.advance(0.5);
    // This restart falls inside the second after completion, and the stop left over from that
    // completion must not end the new run, as the check at 2.5 s shows.
    tracker.startTracking();
    clock.advance(2.0);
    EXPECT_TRUE(tracker.isActive());
    // The delayed stop from the first completion is no longer among the pending timers.
    EXPECT_EQ(clock.pendingTimerCount(), 2); // one heartbeat, one stall check

    tracker.updateProgress(0.5);
    tracker.completeTracking(QStringLiteral("done"));
    clock.advance(1.0);
    EXPECT_FALSE(tracker.isActive());
}

TEST_F(TrackerTest, StopKeepsOrFailsTheStatus)
{
    tracker.startTracking();
    tracker.updateProgress(0.4, QStringLiteral("Working"));
    // Stopping without a message keeps the status and the progress and does not mark a failure.
    tracker.stopTracking();
    EXPECT_FALSE(tracker.isActive());
    EXPECT_EQ(tracker.statusMessage(), "Working");
    EXPECT_EQ(tracker.progress(), 0.4);
    EXPECT_FALSE(tracker.detailedMetrics().isFailed);
    EXPECT_EQ(clock.pendingTimerCount(), 0);

    tracker.startTracking();
    // Stopping with a message marks a failure, records the message and prefixes the status with ❌.
    tracker.stopTracking(QStringLiteral("Disk full"));
    EXPECT_EQ(tracker.statusMessage(), "❌ Disk full");
    EXPECT_TRUE(tracker.detailedMetrics().isFailed);
    EXPECT_EQ(tracker.detailedMetrics().errorMessage, "Disk full");
}

TEST_F(TrackerTest, MetricsCarryOverFromRunToRun)
{
    tracker.startTracking();
    tracker.updateProgress(0.2);
    const QDateTime firstStart = clock.now();
    // 5.1 s without progress passes the threshold by one 0.1 s check, giving one stall event.
    clock.advance(5.1);
    tracker.stopTracking();
    const ConversionMetrics first = tracker.detailedMetrics();
    ASSERT_EQ(first.stagnationEvents, 1);

    clock.advance(3);
    tracker.startTracking();
    tracker.updateProgress(0.1);
    const ConversionMetrics second = tracker.detailedMetrics();
    // Restarting keeps the metrics: startTime stays at the first run's start, the update counts
    // add up, and the stall figures are unchanged.
    EXPECT_EQ(second.startTime, firstStart);
    EXPECT_EQ(second.progressUpdates, 2);
    EXPECT_EQ(second.stagnationEvents, 1);
    EXPECT_DOUBLE_EQ(second.totalStagnationTime, first.totalStagnationTime);
}

// The carried-over figures span every run; the estimate is the current run's.
TEST_F(TrackerTest, EachRunEstimatesFromItsOwnStartAndProgress)
{
    tracker.startTracking();
    tracker.updateProgress(0.0);
    clock.advance(10);
    tracker.updateProgress(0.5);
    // In the first run, 0.5 after 10 s gives a rate of 0.05 and 0.5 / 0.05 = 10 s remaining.
    EXPECT_EQ(tracker.estimatedTimeRemaining(), std::optional<double>(10.0));
    tracker.completeTracking(QStringLiteral("done"));
    EXPECT_EQ(tracker.estimatedTimeRemaining(), std::optional<double>(0.0));
    clock.advance(2);

    clock.advance(100);
    tracker.startTracking();
    // A new run with no update yet has no estimate, even though the carried-over metrics hold a
    // rate.
    EXPECT_EQ(tracker.estimatedTimeRemaining(), std::nullopt);
    tracker.updateProgress(0.0);
    clock.advance(4);
    tracker.updateProgress(0.25);
    // 0.25 after 4 s of this run gives a rate of 0.0625 and 0.75 / 0.0625 = 12 s remaining.
    // progressUpdates is 4 because each run added two updates.
    EXPECT_EQ(tracker.estimatedTimeRemaining(), std::optional<double>(12.0));
    EXPECT_EQ(tracker.detailedMetrics().progressUpdates, 4);
    // runStartTime marks the current run and differs from the carried-over startTime.
    EXPECT_FALSE(tracker.detailedMetrics().runStartTime == tracker.detailedMetrics().startTime);
}

TEST_F(TrackerTest, SignalsFollowTheProperties)
{
    QSignalSpy progress(&tracker, &EnhancedProgressTracker::progressChanged);
    QSignalSpy active(&tracker, &EnhancedProgressTracker::isActiveChanged);
    QSignalSpy phase(&tracker, &EnhancedProgressTracker::currentPhaseChanged);
    QSignalSpy metrics(&tracker, &EnhancedProgressTracker::detailedMetricsChanged);
    tracker.startTracking(ConversionPhase::loading);
    tracker.updateProgress(0.25);
    tracker.updateProgress(0.25); // unchanged: no progress signal
    EXPECT_EQ(progress.count(), 1);
    EXPECT_EQ(progress.last().at(0).toDouble(), 0.25);
    // isActiveChanged fires once, for the start.
    EXPECT_EQ(active.count(), 1);
    EXPECT_EQ(phase.last().at(0).value<ConversionPhase>(), ConversionPhase::loading);
    EXPECT_EQ(metrics.last().at(0).value<ConversionMetrics>().progressUpdates, 2);
    // progress can also be read through the Qt property system.
    EXPECT_EQ(tracker.property("progress").toDouble(), 0.25);
}

TEST_F(TrackerTest, CallsFromAWorkerRunOnTheTrackersThread)
{
    tracker.startTracking(ConversionPhase::processingAudio);
    QThread* seenOn = nullptr;
    QObject::connect(
        &tracker, &EnhancedProgressTracker::progressChanged, &tracker,
        [&] { seenOn = QThread::currentThread(); }, Qt::DirectConnection);

    std::thread worker([&] {
        tracker.updateProgress(0.3, QStringLiteral("from worker"));
        tracker.updateProgress(0.6);
        tracker.completeTracking(QStringLiteral("done"));
    });
    worker.join();
    EXPECT_EQ(tracker.progress(), 0.0); // nothing happens off the tracker's thread

    // Processing events runs the queued calls on this thread in order: both updates, then the
    // completion.
    QCoreApplication::processEvents();
    EXPECT_EQ(seenOn, tracker.thread());
    EXPECT_EQ(tracker.progress(), 1.0);
    EXPECT_EQ(tracker.statusMessage(), "done");
    EXPECT_EQ(tracker.detailedMetrics().progressUpdates, 2);
    clock.advance(1.0);
    // The one-second stop started by the queued completion ends the run.
    EXPECT_FALSE(tracker.isActive());
}
