#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

namespace ConversionEngine
{
class EnhancedProgressTracker;
}

namespace Quorvane
{

class HeartbeatDot;
class MetricCard;
class ProgressTrack;

// One conversion's tracker in detail: the live badge on its heartbeat, the
// status and percentage, the bar, the phase in its colour with the time
// left, the four metric tiles on demand, and "Cancel" while it tracks.
class EnhancedProgressView : public QWidget
{
    Q_OBJECT

public:
    explicit EnhancedProgressView(
        ConversionEngine::EnhancedProgressTracker& progressTracker, QWidget* parent = nullptr);

    bool showingDetails() const { return showingDetails_; }

    QWidget* liveBadge() const { return liveBadge_; }
    HeartbeatDot* liveDot() const { return liveDot_; }
    QLabel* statusLabel() const { return statusLabel_; }
    QLabel* percentLabel() const { return percentLabel_; }
    ProgressTrack* track() const { return track_; }
    QLabel* phaseLabel() const { return phaseLabel_; }
    QLabel* etaLabel() const { return etaLabel_; }
    QWidget* metricsPanel() const { return metricsPanel_; }
    QList<MetricCard*> metricCards() const { return metricCards_; }
    QPushButton* detailsButton() const { return detailsButton_; }
    QPushButton* cancelButton() const { return cancelButton_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();
    void toggleDetails();

    ConversionEngine::EnhancedProgressTracker& tracker_;
    bool showingDetails_ = false;
    QWidget* liveBadge_ = nullptr;
    HeartbeatDot* liveDot_ = nullptr;
    QLabel* statusLabel_ = nullptr;
    QLabel* percentLabel_ = nullptr;
    ProgressTrack* track_ = nullptr;
    QLabel* phaseLabel_ = nullptr;
    QLabel* etaLabel_ = nullptr;
    QWidget* metricsPanel_ = nullptr;
    QList<MetricCard*> metricCards_;
    QPushButton* detailsButton_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
};

} // namespace Quorvane
