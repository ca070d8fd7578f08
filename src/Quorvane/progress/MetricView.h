#pragma once

#include <QWidget>

class QLabel;

namespace Quorvane
{

// One metric tile: a blue symbol, the value and its title, centred.
class MetricView : public QWidget
{
    Q_OBJECT

public:
    MetricView(
        const QString& title, const QString& value, const QString& icon, QWidget* parent = nullptr);

    void setValue(const QString& value);
    QString title() const;
    QString value() const;

private:
    QLabel* titleLabel_ = nullptr;
    QLabel* valueLabel_ = nullptr;
};

// The detailed progress view's tile: a metric view on its own rounded
// window-coloured surface.
class MetricCard : public MetricView
{
    Q_OBJECT

public:
    MetricCard(
        const QString& title, const QString& value, const QString& icon, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace Quorvane
