#pragma once

#include <QWidget>

class QLabel;
class QProgressBar;

namespace ConversionEngine
{
class EnhancedProgressTracker;
}

namespace Quorvane
{

class HeartbeatDot;

// A small indicator over a tracker: compact (dot, bar, percentage in one
// row) or full (status line with dot and percentage over the bar).
class ProgressIndicatorView : public QWidget
{
    Q_OBJECT

public:
    ProgressIndicatorView(ConversionEngine::EnhancedProgressTracker& progressTracker, bool compact,
        QWidget* parent = nullptr);

    bool compact() const { return compact_; }
    HeartbeatDot* dot() const { return dot_; }
    QLabel* statusLabel() const { return statusLabel_; }
    QLabel* percentLabel() const { return percentLabel_; }
    QProgressBar* bar() const { return bar_; }

private:
    void refresh();

    ConversionEngine::EnhancedProgressTracker& tracker_;
    const bool compact_;
    HeartbeatDot* dot_ = nullptr;
    QWidget* activeGroup_ = nullptr; // full form: the dot and the percentage
    QLabel* statusLabel_ = nullptr;
    QLabel* percentLabel_ = nullptr;
    QProgressBar* bar_ = nullptr;
};

} // namespace Quorvane
