#pragma once

#include <QWidget>

namespace Quorvane
{

// The detailed view's bar: a faint track, a violet-to-blue fill of
// progress × the track's width, and a white shimmer over the fill while the
// heartbeat beats.
class ProgressTrack : public QWidget
{
    Q_OBJECT

public:
    explicit ProgressTrack(QWidget* parent = nullptr);

    void setProgress(double progress);
    void setShimmer(bool shimmer);
    double progress() const { return progress_; }
    bool shimmer() const { return shimmer_; }
    // The fill's width in the current track width.
    double fillWidth() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double progress_ = 0;
    bool shimmer_ = false;
};

} // namespace Quorvane
