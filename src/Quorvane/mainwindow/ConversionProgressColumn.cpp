/*
 * Shows a running conversion's status dot, progress bar, percentage and message, all read from a
 * MediaConverter. Each change signal about converting state, progress or message, plus the
 * tracker's heartbeat signal when a tracker exists, calls refresh. refresh rereads everything from
 * the converter and hides the column while nothing converts.
 */
#include "Quorvane/mainwindow/ConversionProgressColumn.h"

#include "Quorvane/controls/TextStyles.h"
#include "Quorvane/core/MediaConverter.h"
#include "Quorvane/mainwindow/StatusDot.h"

#include <QBoxLayout>
#include <QLabel>
#include <QProgressBar>

#include <algorithm>
#include <cmath>

namespace Quorvane
{

namespace
{
// The bar's range: progress 0.4567 lands on step 457.
constexpr int kBarSteps = 1000;
}

ConversionProgressColumn::ConversionProgressColumn(MediaConverter& converter, QWidget* parent)
    : QWidget(parent)
    , converter_(converter)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);

    auto* line = new QHBoxLayout;
    line->setSpacing(12);
    dot_ = new StatusDot;
    bar_ = new QProgressBar;
    bar_->setRange(0, kBarSteps);
    bar_->setTextVisible(false);
    bar_->setAccessibleName(QStringLiteral("Conversion progress"));
    QPalette tinted = bar_->palette();
    tinted.setColor(QPalette::Highlight, TextStyles::accentColor());
    bar_->setPalette(tinted);
    // A little taller than the style's bar, as the bar is drawn 1.2 times high.
    bar_->setFixedHeight(static_cast<int>(std::lround(bar_->sizeHint().height() * 1.2)));
    percent_ = new QLabel;
    QFont percentFont = TextStyles::caption();
    percentFont.setWeight(QFont::Medium);
    percent_->setFont(percentFont);
    percent_->setTextFormat(Qt::PlainText);
    // A fixed width keeps the bar's length steady as the percentage text changes.
    percent_->setFixedWidth(35);
    line->addWidget(dot_, 0, Qt::AlignVCenter);
    line->addWidget(bar_, 1);
    line->addWidget(percent_);
    column->addLayout(line);

    message_ = new QLabel;
    message_->setFont(TextStyles::caption());
    message_->setTextFormat(Qt::PlainText);
    message_->setForegroundRole(QPalette::PlaceholderText);
    // Ignored horizontally, so a long message cannot widen the column.
    message_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    column->addWidget(message_);

    connect(&converter_, &MediaConverter::isConvertingChanged, this, [this] { refresh(); });
    connect(&converter_, &MediaConverter::progressChanged, this, [this] { refresh(); });
    connect(&converter_, &MediaConverter::progressMessageChanged, this, [this] { refresh(); });
    if (auto* tracker = converter_.enhancedProgressTracker())
        connect(tracker, &ConversionEngine::EnhancedProgressTracker::heartbeatActiveChanged, this,
            [this] { refresh(); });
    // Brings the widgets in line with the converter before any signal arrives.
    refresh();
}

QString ConversionProgressColumn::percentText(double progress)
{
    // Dropped, not rounded: 0.999 shows 99%.
    return QString::number(static_cast<int>(progress * 100)) + QStringLiteral("%");
}

void ConversionProgressColumn::refresh()
{
    if (!isWindow()) // never shown as a window of its own
        setVisible(converter_.isConverting());
    // Clamped for the bar only; the label below gets the raw progress, so a value outside 0 to 1
    // shows as it is.
    const double progress = std::clamp(converter_.progress(), 0.0, 1.0);
    bar_->setValue(static_cast<int>(std::lround(progress * kBarSteps)));
    percent_->setText(percentText(converter_.progress()));
    message_->setText(converter_.progressMessage());
    // Without a tracker the dot keeps whatever state it had.
    if (auto* tracker = converter_.enhancedProgressTracker())
        dot_->setActive(tracker->heartbeatActive());
}

} // namespace Quorvane
