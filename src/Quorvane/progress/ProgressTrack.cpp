/*
 * A thin horizontal bar whose filled part grows with a progress value. The setters store the value
 * or the shimmer flag and request a repaint. paintEvent then draws the track, the gradient fill
 * sized by fillWidth and, when shimmer is on, a white overlay.
 */
#include "Quorvane/progress/ProgressTrack.h"

#include "Quorvane/progress/ProgressColors.h"

#include <QLinearGradient>
#include <QPainter>

#include <cmath>

namespace Quorvane
{

ProgressTrack::ProgressTrack(QWidget* parent)
    : QWidget(parent)
{
    setFixedHeight(8);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void ProgressTrack::setProgress(double progress)
{
    // Out-of-range values are clamped, so 1.4 draws a full bar and -0.2 an empty one; NaN or
    // infinity resets it to empty.
    progress_ = std::isfinite(progress) ? std::clamp(progress, 0.0, 1.0) : 0.0;
    update();
}

void ProgressTrack::setShimmer(bool shimmer)
{
    shimmer_ = shimmer;
    update();
}

double ProgressTrack::fillWidth() const
{
    // Follows the current width, so 0.25 on a 200-pixel track fills 50 pixels.
    return progress_ * width();
}

void ProgressTrack::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    QColor track = palette().color(QPalette::Mid);
    track.setAlphaF(0.3);
    painter.setBrush(track);
    // A radius of 4 is half the fixed height of 8, so both ends are fully round.
    painter.drawRoundedRect(rect(), 4, 4);

    const QRectF fill(0, 0, fillWidth(), height());
    // Stops here at zero progress, so an empty track shows no gradient or shimmer.
    if (fill.width() <= 0)
        return;
    QLinearGradient gradient(fill.topLeft(), fill.topRight());
    gradient.setColorAt(0, ProgressColors::accent());
    gradient.setColorAt(1, ProgressColors::blue());
    painter.setBrush(gradient);
    painter.drawRoundedRect(fill, 4, 4);
    if (shimmer_) {
        painter.setBrush(QColor(255, 255, 255, 77));
        painter.drawRoundedRect(fill, 4, 4);
    }
}

} // namespace Quorvane
