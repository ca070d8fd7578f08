#pragma once

#include <QWidget>

class QLabel;
class QProgressBar;

namespace Quorvane
{

class MediaConverter;
class StatusDot;

// The bottom bar's progress column while a batch converts: status dot,
// progress bar and whole-number percentage, then the progress message. It
// hides itself while the batch converter is not converting.
class ConversionProgressColumn : public QWidget
{
    Q_OBJECT

public:
    explicit ConversionProgressColumn(MediaConverter& converter, QWidget* parent = nullptr);

    // The percentage text: the whole-number part of progress × 100 and "%".
    static QString percentText(double progress);

    StatusDot* statusDot() const { return dot_; }
    QProgressBar* progressBar() const { return bar_; }
    QLabel* percentLabel() const { return percent_; }
    QLabel* messageLabel() const { return message_; }

private:
    void refresh();

    MediaConverter& converter_;
    StatusDot* dot_ = nullptr;
    QProgressBar* bar_ = nullptr;
    QLabel* percent_ = nullptr;
    QLabel* message_ = nullptr;
};

} // namespace Quorvane
