/*
 * Draws a green circle that fills the fixed square widget, at 30% opacity when not beating;
 * setBeating stores the flag and schedules a repaint.
 */
#include "Quorvane/progress/HeartbeatDot.h"

#include "Quorvane/progress/ProgressColors.h"

#include <QPainter>

namespace Quorvane
{

HeartbeatDot::HeartbeatDot(int diameter, QWidget* parent)
    : QWidget(parent)
{
    setFixedSize(diameter, diameter);
}

void HeartbeatDot::setBeating(bool beating)
{
    beating_ = beating;
    update();
}

void HeartbeatDot::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor green = ProgressColors::green();
    if (!beating_)
        green.setAlphaF(0.3);
    painter.setPen(Qt::NoPen);
    painter.setBrush(green);
    painter.drawEllipse(rect());
}

} // namespace Quorvane
