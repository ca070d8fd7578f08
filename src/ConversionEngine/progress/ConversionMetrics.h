#pragma once

#include "ConversionEngine/progress/ConversionPhase.h"

#include <QDateTime>
#include <QMetaType>
#include <QString>

#include <optional>

namespace ConversionEngine
{

// Timing statistics of one conversion, kept by its progress tracker. A plain
// value: every operation that needs the time is handed `now`, so the tracker's
// clock decides (and tests control) what "now" is.
struct ConversionMetrics {
    std::optional<QDateTime> startTime; // first progress update
    std::optional<QDateTime> endTime; // completion or failure
    std::optional<QDateTime> lastUpdateTime; // last update, or last stagnation check while active
    double totalStagnationTime = 0; // seconds, summed over the stagnation checks
    int stagnationEvents = 0;
    int progressUpdates = 0;
    double averageProgressRate = 0; // progress per second since startTime, at the last update
    ConversionPhase currentPhase = ConversionPhase::initializing;
    std::optional<QDateTime> phaseStartTime; // when currentPhase last changed
    bool isCompleted = false;
    bool isFailed = false;
    std::optional<QString> errorMessage;
    double lastProgress = 0; // progress of the last update; the base of the remaining-time estimate
    // The current run's own figures: the fields above carry over from one run
    // of a tracker to the next, so an estimate made from them would mix runs.
    std::optional<QDateTime> runStartTime; // first progress update of this run
    double runProgressRate = 0; // progress per second since runStartTime, at the last update
    bool isRunCompleted = false;

    // A new run of the tracker starts: only the run's own figures are reset.
    void beginRun();
    void updateProgress(double progress, ConversionPhase phase, const QDateTime& now);
    void complete(const QDateTime& now);
    void fail(const QString& error, const QDateTime& now);
    void updateTiming(const QDateTime& now);
    void reportStagnation(double seconds);

    // Seconds from startTime to endTime (or to now while running); 0 before the first update.
    double elapsedTime(const QDateTime& now) const;
    // Seconds still needed to reach progress 1 at the current run's average
    // rate: none before the run's first update with a positive rate, 0 once
    // the run is done.
    std::optional<double> estimatedTimeRemaining() const;
    // Seconds in the current phase; 0 before the first phase change.
    double phaseElapsedTime(const QDateTime& now) const;

    bool operator==(const ConversionMetrics&) const = default;
};

// Seconds from `from` to `to`, at the clock's millisecond resolution.
double secondsBetween(const QDateTime& from, const QDateTime& to);

} // namespace ConversionEngine

Q_DECLARE_METATYPE(ConversionEngine::ConversionMetrics)
