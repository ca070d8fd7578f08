/*
 * Forwards converter events to an EnhancedProgressTracker through a posting function. Each method
 * captures its arguments by value into a callable that takes the tracker, and post_ decides where
 * and when that callable runs.
 */
#include "ConversionEngine/progress/TrackerUpdates.h"

#include "ConversionEngine/progress/EnhancedProgressTracker.h"

namespace ConversionEngine
{

TrackerUpdates::TrackerUpdates(Post post)
    : post_(std::move(post))
{
}

void TrackerUpdates::update(double value, const QString& message, ConversionPhase phase) const
{
    post_([value, message, phase](
              EnhancedProgressTracker& tracker) { tracker.updateProgress(value, message, phase); });
}

void TrackerUpdates::stop(const QString& error) const
{
    post_([error](EnhancedProgressTracker& tracker) { tracker.stopTracking(error); });
}

void TrackerUpdates::complete(const QString& message) const
{
    post_([message](EnhancedProgressTracker& tracker) { tracker.completeTracking(message); });
}

} // namespace ConversionEngine
