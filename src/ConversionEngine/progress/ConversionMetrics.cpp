/*
 * Updates a conversion's timing record from the tracker's progress reports and derives elapsed and
 * remaining time from it. startTime and the overall rate carry across runs. beginRun clears only
 * the run fields, so the remaining-time estimate comes from the current run alone, and
 * updateProgress fills in whichever start times are missing.
 */
#include "ConversionEngine/progress/ConversionMetrics.h"

namespace ConversionEngine
{

double secondsBetween(const QDateTime& from, const QDateTime& to)
{
    // msecsTo counts whole milliseconds, so 1500 ms becomes 1.5 seconds; a `to` earlier than
    // `from` gives a negative value.
    return static_cast<double>(from.msecsTo(to)) / 1000.0;
}

void ConversionMetrics::beginRun()
{
    runStartTime.reset();
    runProgressRate = 0;
    isRunCompleted = false;
}

void ConversionMetrics::updateProgress(double progress, ConversionPhase phase, const QDateTime& now)
{
    if (!startTime)
        startTime = now;
    if (!runStartTime)
        runStartTime = now;
    const double runElapsed = secondsBetween(*runStartTime, now);
    // Skipped when no time has passed, as on a run's first update, so there is no division by
    // zero. For example, progress 0.3 after 6 s gives a rate of 0.05 per second.
    if (runElapsed > 0)
        runProgressRate = progress / runElapsed;
    if (phase != currentPhase) {
        currentPhase = phase;
        phaseStartTime = now;
    }
    lastUpdateTime = now;
    progressUpdates += 1;
    lastProgress = progress;
    const double elapsed = secondsBetween(*startTime, now);
    if (elapsed > 0)
        averageProgressRate = progress / elapsed;
}

void ConversionMetrics::complete(const QDateTime& now)
{
    // complete also clears a failure recorded earlier, leaving exactly one of isCompleted and
    // isFailed set.
    endTime = now;
    isCompleted = true;
    isFailed = false;
    isRunCompleted = true;
}

void ConversionMetrics::fail(const QString& error, const QDateTime& now)
{
    endTime = now;
    isCompleted = false;
    isFailed = true;
    errorMessage = error;
}

void ConversionMetrics::updateTiming(const QDateTime& now)
{
    lastUpdateTime = now;
}

void ConversionMetrics::reportStagnation(double seconds)
{
    totalStagnationTime += seconds;
    stagnationEvents += 1;
}

double ConversionMetrics::elapsedTime(const QDateTime& now) const
{
    if (!startTime)
        return 0;
    // After complete or fail, the elapsed time stays fixed at endTime.
    return secondsBetween(*startTime, endTime.value_or(now));
}

std::optional<double> ConversionMetrics::estimatedTimeRemaining() const
{
    if (!runStartTime || progressUpdates < 1 || !(runProgressRate > 0))
        return std::nullopt;
    // A rate of at least 1 per second leaves at most a second, so the estimate is reported as 0.
    // Otherwise, for example, progress 0.4 at a rate of 0.05 gives (1 - 0.4) / 0.05 = 12 seconds.
    if (runProgressRate >= 1 || isRunCompleted || lastProgress >= 1)
        return 0.0;
    // The rate is progress per second, so what is left divided by it is seconds.
    return (1.0 - lastProgress) / runProgressRate;
}

double ConversionMetrics::phaseElapsedTime(const QDateTime& now) const
{
    return phaseStartTime ? secondsBetween(*phaseStartTime, now) : 0.0;
}

} // namespace ConversionEngine
