/*
 * Follows a set of progress trackers keyed by id and folds their signals into four published
 * properties. Each tracker's signals are connected on registration, and the connections are kept
 * per entry so that replacing, removing or clearing cuts exactly that tracker's links. Progress
 * and activity are recomputed over all trackers on each change. Status text and heartbeat are
 * simply the value last signalled by whichever tracker sent it, and every setter emits only on an
 * actual change.
 */
#include "ConversionEngine/progress/EnhancedProgressPublisher.h"

#include "ConversionEngine/progress/EnhancedProgressTracker.h"

#include <algorithm>
#include <cmath>

namespace ConversionEngine
{

namespace
{
const QString kReady = QStringLiteral("Ready");
}

EnhancedProgressPublisher::EnhancedProgressPublisher(QObject* parent)
    : QObject(parent)
    , combinedStatus_(kReady)
{
}

EnhancedProgressPublisher::~EnhancedProgressPublisher()
{
    // Connections are cut while trackers_ still exists, so no tracker signal reaches this
    // publisher during its teardown.
    for (auto& [id, entry] : trackers_)
        disconnectEntry(entry);
}

void EnhancedProgressPublisher::addTracker(
    EnhancedProgressTracker* tracker, const QString& id, double weight)
{
    if (!tracker)
        return;
    // The old tracker's connections are cut first; otherwise its destroyed handler, which captures
    // the same id, would later remove the new entry.
    if (auto existing = trackers_.find(id); existing != trackers_.end())
        disconnectEntry(existing->second);

    Entry& entry = trackers_[id];
    // The weight is stored as given; updateCombinedProgress copes with zero or negative weights.
    entry = Entry { tracker, weight, {} };
    entry.connections = {
        connect(tracker, &EnhancedProgressTracker::progressChanged, this,
            &EnhancedProgressPublisher::updateCombinedProgress),
        connect(tracker, &EnhancedProgressTracker::statusMessageChanged, this,
            &EnhancedProgressPublisher::setCombinedStatus),
        connect(tracker, &EnhancedProgressTracker::isActiveChanged, this,
            &EnhancedProgressPublisher::updateActiveState),
        connect(tracker, &EnhancedProgressTracker::heartbeatActiveChanged, this,
            &EnhancedProgressPublisher::setHeartbeatVisible),
        // A destroyed tracker must not be read again.
        connect(tracker, &QObject::destroyed, this, [this, id] { removeTracker(id); }),
    };

    // Takes over the new tracker's current state at once instead of waiting for its next signal;
    // its status and heartbeat replace whatever was shown before.
    updateCombinedProgress();
    setCombinedStatus(tracker->statusMessage());
    updateActiveState();
    setHeartbeatVisible(tracker->heartbeatActive());
}

void EnhancedProgressPublisher::removeTracker(const QString& id)
{
    auto found = trackers_.find(id);
    if (found != trackers_.end()) {
        // A removed tracker no longer writes the status or the heartbeat.
        disconnectEntry(found->second);
        trackers_.erase(found);
    }
    // Recomputed even when the id is unknown; status text and heartbeat keep their last values.
    updateCombinedProgress();
    updateActiveState();
}

void EnhancedProgressPublisher::clearTrackers()
{
    for (auto& [id, entry] : trackers_)
        disconnectEntry(entry);
    trackers_.clear();
    setCombinedProgress(0);
    setCombinedStatus(kReady);
    setIsActive(false);
    setHeartbeatVisible(false);
}

void EnhancedProgressPublisher::disconnectEntry(Entry& entry)
{
    for (const auto& connection : entry.connections)
        QObject::disconnect(connection);
    entry.connections.clear();
}

void EnhancedProgressPublisher::updateCombinedProgress()
{
    double totalWeight = 0;
    double weighted = 0;
    for (const auto& [id, entry] : trackers_) {
        totalWeight += entry.weight;
        // An entry whose tracker is already gone still counts its weight but adds no progress. For
        // example, two weight-1 entries at 0.8 and one gone give 0.4.
        if (entry.tracker)
            weighted += entry.weight * entry.tracker->progress();
    }
    // No trackers, or weights summing to zero or less (or NaN), give 0 instead of a division.
    if (!(totalWeight > 0)) {
        setCombinedProgress(0);
        return;
    }
    // Negative or odd weights can push the mean outside 0...1; keep it a progress value.
    const double combined = weighted / totalWeight;
    // For example, weights 2 and 1 at progress 0.5 and 1.0 give (1.0 + 1.0) / 3 ≈ 0.667.
    setCombinedProgress(std::isfinite(combined) ? std::clamp(combined, 0.0, 1.0) : 0.0);
}

void EnhancedProgressPublisher::updateActiveState()
{
    // Active when any live tracker reports active; an entry whose tracker is gone counts as
    // inactive.
    setIsActive(std::any_of(trackers_.begin(), trackers_.end(),
        [](const auto& item) { return item.second.tracker && item.second.tracker->isActive(); }));
}

void EnhancedProgressPublisher::setCombinedProgress(double value)
{
    // Exact comparison: any change in value, however small, is emitted.
    if (combinedProgress_ == value)
        return;
    combinedProgress_ = value;
    emit combinedProgressChanged(combinedProgress_);
}

void EnhancedProgressPublisher::setCombinedStatus(const QString& text)
{
    if (combinedStatus_ == text)
        return;
    combinedStatus_ = text;
    emit combinedStatusChanged(combinedStatus_);
}

void EnhancedProgressPublisher::setIsActive(bool active)
{
    if (isActive_ == active)
        return;
    isActive_ = active;
    emit isActiveChanged(isActive_);
}

void EnhancedProgressPublisher::setHeartbeatVisible(bool visible)
{
    if (heartbeatVisible_ == visible)
        return;
    heartbeatVisible_ = visible;
    emit heartbeatVisibleChanged(heartbeatVisible_);
}

} // namespace ConversionEngine
