#pragma once

#include <QWidget>

namespace Quorvane
{

// A small green circle: full while the heartbeat is on, faint while off.
class HeartbeatDot : public QWidget
{
    Q_OBJECT

public:
    explicit HeartbeatDot(int diameter, QWidget* parent = nullptr);
    void setBeating(bool beating);
    bool beating() const { return beating_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool beating_ = false;
};

} // namespace Quorvane
