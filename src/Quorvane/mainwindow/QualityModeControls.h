#pragma once

#include "Quorvane/mainwindow/ContentView.h"

#include <QWidget>

class QLabel;
class QSlider;
class QStackedLayout;

namespace Quorvane
{

// One slider row of a quality group: a fixed-width label, the slider, and a
// fixed-width value text. The slider counts steps; `unit` is one step.
class QualitySliderRow : public QWidget
{
    Q_OBJECT

public:
    QualitySliderRow(const QString& label, int labelWidth, qint64 min, qint64 max, qint64 unit,
        int valueWidth, QWidget* parent = nullptr);

    // Shows a payload value (at the nearer end when outside the range)
    // without reporting it.
    void display(qint64 value, const QString& valueText);
    QSlider* slider() const { return slider_; }
    QLabel* valueLabel() const { return value_; }

signals:
    // The user moved the slider; the value in the payload's unit.
    void moved(double value);

private:
    QSlider* slider_ = nullptr;
    QLabel* value_ = nullptr;
    qint64 unit_;
};

// The quality group under the video card's "Quality:" line: the group for
// the case that qualityMode holds (in practice always constant quality).
class QualityModeControls : public QWidget
{
    Q_OBJECT

public:
    explicit QualityModeControls(ContentView& view, QWidget* parent = nullptr);

    QualitySliderRow* crfRow() const { return crfRow_; }
    QLabel* crfCaption() const { return crfCaption_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refresh();

    ContentView& view_;
    QStackedLayout* groups_ = nullptr;
    QualitySliderRow* crfRow_ = nullptr;
    QLabel* crfCaption_ = nullptr;
    QualitySliderRow* averageRow_ = nullptr;
    QualitySliderRow* vbrMinRow_ = nullptr;
    QualitySliderRow* vbrMaxRow_ = nullptr;
    QualitySliderRow* twoPassTargetRow_ = nullptr;
    QLabel* twoPassRange_ = nullptr;
};

} // namespace Quorvane
