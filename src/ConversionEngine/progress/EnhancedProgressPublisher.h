#pragma once

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>

#include <map>
#include <vector>

namespace ConversionEngine
{

class EnhancedProgressTracker;

// Combines several progress trackers into one observable progress: the
// weighted mean of their progress, the latest status text any of them
// showed, whether any is active, and the latest heartbeat. GUI thread only.
class EnhancedProgressPublisher : public QObject
{
    Q_OBJECT
    Q_PROPERTY(double combinedProgress READ combinedProgress NOTIFY combinedProgressChanged)
    Q_PROPERTY(QString combinedStatus READ combinedStatus NOTIFY combinedStatusChanged)
    Q_PROPERTY(bool isActive READ isActive NOTIFY isActiveChanged)
    Q_PROPERTY(bool heartbeatVisible READ heartbeatVisible NOTIFY heartbeatVisibleChanged)

public:
    explicit EnhancedProgressPublisher(QObject* parent = nullptr);
    ~EnhancedProgressPublisher() override;

    double combinedProgress() const { return combinedProgress_; }
    QString combinedStatus() const { return combinedStatus_; }
    bool isActive() const { return isActive_; }
    bool heartbeatVisible() const { return heartbeatVisible_; }

    // Registers `tracker` under `id` (replacing an earlier one with that id)
    // and follows it; its current values are taken over at once. A tracker
    // that is destroyed is removed.
    void addTracker(EnhancedProgressTracker* tracker, const QString& id, double weight);
    // Stops following the tracker under `id` and recomputes.
    void removeTracker(const QString& id);
    // Stops following every tracker; back to 0, "Ready", inactive, no heartbeat.
    void clearTrackers();

signals:
    void combinedProgressChanged(double combinedProgress);
    void combinedStatusChanged(const QString& combinedStatus);
    void isActiveChanged(bool isActive);
    void heartbeatVisibleChanged(bool heartbeatVisible);

private:
    struct Entry {
        QPointer<EnhancedProgressTracker> tracker;
        double weight = 0;
        std::vector<QMetaObject::Connection> connections;
    };

    void updateCombinedProgress();
    void updateActiveState();
    static void disconnectEntry(Entry& entry);

    void setCombinedProgress(double value);
    void setCombinedStatus(const QString& text);
    void setIsActive(bool active);
    void setHeartbeatVisible(bool visible);

    double combinedProgress_ = 0;
    QString combinedStatus_;
    bool isActive_ = false;
    bool heartbeatVisible_ = false;
    std::map<QString, Entry> trackers_;
};

} // namespace ConversionEngine
