/*
 * Tests the published raw-value table of ConversionPhase and the timing figures of
 * ConversionMetrics. The first updateProgress call sets the start time, and each call counts as
 * one update and refreshes an average rate of progress per second. fail and complete freeze the
 * elapsed time at their own timestamp. Every timestamp is built by at(), so elapsed and remaining
 * times come out exact and can be compared with EXPECT_DOUBLE_EQ.
 */
#include "ConversionEngine/progress/ConversionMetrics.h"

#include "EngineTestSupport.h"

#include <gtest/gtest.h>

using namespace ConversionEngine;

namespace
{
// The base instant is fixed in UTC, so offsets from it do not depend on the machine's local time
// zone.
const QDateTime t0(QDate(2026, 1, 1), QTime(12, 0), Qt::UTC);
// Turns a second offset into a timestamp with millisecond resolution; for example, at(6.5) is t0
// plus 6500 ms.
QDateTime at(double seconds)
{
    return t0.addMSecs(static_cast<qint64>(seconds * 1000));
}
} // namespace

TEST(ConversionPhase, RawValuesInOrderAndExactLookup)
{
    using P = ConversionPhase;
    enginetest::expectPublishedTable<P>({
        { P::initializing, "Initializing" },
        { P::loading, "Loading File" },
        { P::analyzing, "Analyzing Media" },
        { P::configuring, "Configuring Export" },
        { P::processingVideo, "Processing Video" },
        { P::encodingFrames, "Encoding Frames" },
        { P::processingAudio, "Processing Audio" },
        { P::finalizing, "Finalizing" },
        { P::writing, "Writing Output" },
        { P::verifying, "Verifying Output" },
        { P::completed, "Completed" },
    });
    // Lookup is exact: a different case, a trailing space, the empty string and a prefix of a raw
    // value all find no phase.
    enginetest::expectNoCase<P>({ "loading file", "Completed ", "", "Loading" });
}

TEST(ConversionMetrics, TimesStartWithTheFirstUpdateAndPhaseChange)
{
    ConversionMetrics metrics;
    EXPECT_EQ(metrics.elapsedTime(at(10)), 0.0);
    EXPECT_EQ(metrics.phaseElapsedTime(at(10)), 0.0);

    metrics.updateProgress(0.1, ConversionPhase::initializing, at(1));
    metrics.updateProgress(0.2, ConversionPhase::initializing, at(2));
    EXPECT_EQ(metrics.startTime, at(1));
    EXPECT_EQ(metrics.phaseStartTime, std::nullopt); // the metrics start in that phase
    EXPECT_EQ(metrics.progressUpdates, 2);
    // The rate is progress over the seconds since the first update: 0.2 reached at 2 s, from a
    // start at 1 s, gives 0.2 / 1 = 0.2 per second.
    EXPECT_DOUBLE_EQ(metrics.averageProgressRate, 0.2);

    metrics.updateProgress(0.5, ConversionPhase::processingAudio, at(4));
    EXPECT_EQ(metrics.phaseStartTime, at(4));
    EXPECT_EQ(metrics.currentPhase, ConversionPhase::processingAudio);
    // Phase time counts from the phase change at 4 s, so 6.5 − 4 = 2.5. Elapsed time counts from
    // the first update at 1 s, so 6 − 1 = 5.
    EXPECT_DOUBLE_EQ(metrics.phaseElapsedTime(at(6.5)), 2.5);
    EXPECT_DOUBLE_EQ(metrics.elapsedTime(at(6)), 5.0);

    metrics.fail(QStringLiteral("broken"), at(7));
    // The failure at 7 s fixes the elapsed time at 7 − 1 = 6, whatever time is asked for later.
    EXPECT_DOUBLE_EQ(metrics.elapsedTime(at(100)), 6.0); // frozen at the end
    EXPECT_TRUE(metrics.isFailed);
    metrics.complete(at(8));
    EXPECT_TRUE(metrics.isCompleted);
    // Completing after a failure clears the failed flag.
    EXPECT_FALSE(metrics.isFailed);
}

TEST(ConversionMetrics, FirstUpdateAtTheStartLeavesTheRateAtZero)
{
    ConversionMetrics metrics;
    metrics.updateProgress(0.3, ConversionPhase::loading, at(0));
    // The first update has zero elapsed seconds, so no rate can be formed, and without a rate
    // there is no estimate.
    EXPECT_EQ(metrics.averageProgressRate, 0.0);
    EXPECT_EQ(metrics.estimatedTimeRemaining(), std::nullopt);
}

TEST(ConversionMetrics, RemainingTimeIsWhatIsLeftAtTheAverageRate)
{
    struct Case {
        const char* name;
        std::vector<std::pair<double, double>> updates; // (seconds, progress)
        bool completed;
        std::optional<double> expected;
    };
    // The estimate is what is left divided by the rate. For 0.5 after 10 s the rate is 0.05,
    // giving 0.5 / 0.05 = 10 s. For 0.25 the rate is 0.025, giving 0.75 / 0.025 = 30 s. A rate of
    // 0.75 / 0.5 = 1.5 per second is expected to give zero, as are full progress and completion.
    const Case cases[] = {
        { "no update", {}, false, std::nullopt },
        { "rate still zero", { { 0, 0.0 }, { 3, 0.0 } }, false, std::nullopt },
        { "half after ten seconds", { { 0, 0.0 }, { 10, 0.5 } }, false, 10.0 },
        { "a quarter after ten seconds", { { 0, 0.0 }, { 10, 0.25 } }, false, 30.0 },
        { "rate of one per second or more", { { 0, 0.0 }, { 0.5, 0.75 } }, false, 0.0 },
        { "done", { { 0, 0.0 }, { 20, 1.0 } }, false, 0.0 },
        { "completed", { { 0, 0.0 }, { 10, 0.5 } }, true, 0.0 },
    };
    for (const Case& c : cases) {
        ConversionMetrics metrics;
        for (const auto& [seconds, progress] : c.updates)
            metrics.updateProgress(progress, ConversionPhase::processingVideo, at(seconds));
        if (c.completed)
            metrics.complete(at(11));
        const std::optional<double> remaining = metrics.estimatedTimeRemaining();
        // ASSERT ends the test on a presence mismatch, so the dereference below only runs when
        // both optionals hold a value.
        ASSERT_EQ(remaining.has_value(), c.expected.has_value()) << c.name;
        if (remaining) {
            EXPECT_DOUBLE_EQ(*remaining, *c.expected) << c.name;
        }
    }
}
