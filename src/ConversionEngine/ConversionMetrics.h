#pragma once

#include "ConversionEngine/ConversionPhase.h"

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

    void updateProgress(double progress, ConversionPhase phase, const QDateTime& now);
    void complete(const QDateTime& now);
    void fail(const QString& error, const QDateTime& now);
    void updateTiming(const QDateTime& now);
    void reportStagnation(double seconds);

    // Seconds from startTime to endTime (or to now while running); 0 before the first update.
    double elapsedTime(const QDateTime& now) const;
    // Seconds still needed to reach progress 1 at the average rate so far: none
    // before the first update with a positive rate, 0 once done.
    std::optional<double> estimatedTimeRemaining() const;
    // Seconds in the current phase; 0 before the first phase change.
    double phaseElapsedTime(const QDateTime& now) const;

    bool operator==(const ConversionMetrics&) const = default;
};

// Seconds from `from` to `to`, at the clock's millisecond resolution.
double secondsBetween(const QDateTime& from, const QDateTime& to);

} // namespace ConversionEngine

Q_DECLARE_METATYPE(ConversionEngine::ConversionMetrics)
