/*
 * Paints a fixed 8 by 8 dot whose opacity the fade animation moves between 1.0 and 0.3; each
 * animated value is stored in opacity_ and repaints the dot.
 */
#include "Quorvane/mainwindow/StatusDot.h"

#include <QPainter>

namespace Quorvane
{

StatusDot::StatusDot(QWidget* parent)
    : QWidget(parent)
{
    setFixedSize(8, 8);
    fade_.setDuration(250);
    fade_.setEasingCurve(QEasingCurve::InOutQuad);
    connect(&fade_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        opacity_ = value.toDouble();
        update();
    });
}

void StatusDot::setActive(bool active)
{
    // A repeated call with the same state leaves a running fade alone.
    if (active == active_)
        return;
    active_ = active;
    fade_.stop();
    // Starting from the current opacity rather than the old end value lets a fade reversed partway
    // continue without a jump.
    fade_.setStartValue(opacity_);
    fade_.setEndValue(active ? 1.0 : 0.3);
    fade_.start();
}

void StatusDot::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    QColor green(Qt::green);
    green.setRgbF(0.2f, 0.78f, 0.35f, static_cast<float>(opacity_));
    painter.setBrush(green);
    painter.drawEllipse(rect());
}

} // namespace Quorvane
