#pragma once

#include <QVariantAnimation>
#include <QWidget>

namespace Quorvane
{

// The 8 × 8 green dot before the progress bar: full green while the
// tracker's heartbeat is active, faint (30 %) otherwise, each change eased
// over a quarter second.
class StatusDot : public QWidget
{
    Q_OBJECT

public:
    explicit StatusDot(QWidget* parent = nullptr);

    void setActive(bool active);
    bool isActive() const { return active_; }
    QSize sizeHint() const override { return { 8, 8 }; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool active_ = false;
    double opacity_ = 0.3;
    QVariantAnimation fade_;
};

} // namespace Quorvane
