/*
 * Shows one tracker's progress in a compact one-row form or a full two-row form, chosen at
 * construction. The constructor builds the widgets for that form, connects four tracker change
 * signals to refresh, and calls refresh once so the first view matches the tracker. refresh pushes
 * activity, progress, heartbeat and, in full form, the status message to the widgets. When
 * inactive, the compact form hides only the dot, and the full form hides the dot and percentage
 * together.
 */
#include "Quorvane/progress/ProgressIndicatorView.h"

#include "ConversionEngine/progress/EnhancedProgressTracker.h"
#include "Quorvane/progress/HeartbeatDot.h"
#include "Quorvane/progress/ProgressColors.h"
#include "Quorvane/progress/ProgressStyle.h"
#include "Quorvane/progress/ProgressTexts.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

#include <cmath>

namespace Quorvane
{

using ProgressStyle::scaledFont;

using ConversionEngine::EnhancedProgressTracker;

ProgressIndicatorView::ProgressIndicatorView(
    EnhancedProgressTracker& progressTracker, bool compact, QWidget* parent)
    : QWidget(parent)
    , tracker_(progressTracker)
    , compact_(compact)
{
    dot_ = new HeartbeatDot(6);
    percentLabel_ = new QLabel;
    percentLabel_->setTextFormat(Qt::PlainText);
    percentLabel_->setFont(scaledFont(0.77, QFont::Medium));
    bar_ = new QProgressBar;
    // A 0 to 1000 range gives the bar steps of a tenth of a percent from the 0 to 1 progress
    // fraction.
    bar_->setRange(0, 1000);
    bar_->setTextVisible(false);
    bar_->setAccessibleName(QStringLiteral("Progress"));
    QPalette tint = bar_->palette();
    // The highlight role tints the filled part of the bar in the accent violet.
    tint.setColor(QPalette::Highlight, ProgressColors::accent());
    bar_->setPalette(tint);

    if (compact_) {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(8);
        bar_->setFixedHeight(5);
        // A fixed 30 px width keeps the bar's length steady as the percentage text changes.
        percentLabel_->setFixedWidth(30);
        row->addWidget(dot_);
        row->addWidget(bar_, 1);
        row->addWidget(percentLabel_);
    } else {
        auto* stack = new QVBoxLayout(this);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(6);
        auto* row = new QHBoxLayout;
        statusLabel_ = new QLabel;
        statusLabel_->setTextFormat(Qt::PlainText);
        statusLabel_->setFont(scaledFont(0.85));
        row->addWidget(statusLabel_, 1);
        activeGroup_ = new QWidget;
        auto* group = new QHBoxLayout(activeGroup_);
        group->setContentsMargins(0, 0, 0, 0);
        group->setSpacing(4);
        group->addWidget(dot_);
        group->addWidget(percentLabel_);
        row->addWidget(activeGroup_);
        stack->addLayout(row);
        bar_->setFixedHeight(7);
        stack->addWidget(bar_);
    }

    // The view is the context of each connection, so the connections end when it is destroyed; the
    // referenced tracker must outlive it.
    connect(&tracker_, &EnhancedProgressTracker::progressChanged, this, [this] { refresh(); });
    connect(&tracker_, &EnhancedProgressTracker::statusMessageChanged, this, [this] { refresh(); });
    connect(&tracker_, &EnhancedProgressTracker::isActiveChanged, this, [this] { refresh(); });
    connect(
        &tracker_, &EnhancedProgressTracker::heartbeatActiveChanged, this, [this] { refresh(); });
    refresh();
}

void ProgressIndicatorView::refresh()
{
    const bool active = tracker_.isActive();
    const double progress = tracker_.progress();
    dot_->setBeating(tracker_.heartbeatActive());
    percentLabel_->setText(ProgressTexts::percent(progress));
    // Non-finite progress shows an empty bar; other values are clamped to 0..1 and scaled, so
    // 0.4567 becomes 456 after truncation.
    bar_->setValue(
        static_cast<int>(std::isfinite(progress) ? std::clamp(progress, 0.0, 1.0) * 1000 : 0));
    if (compact_) {
        dot_->setVisible(active);
    } else {
        statusLabel_->setText(tracker_.statusMessage());
        // statusLabel_ and activeGroup_ are created only in the full form, so they are touched
        // only in this branch.
        activeGroup_->setVisible(active);
    }
}

} // namespace Quorvane
