/*
 * Shows one EnhancedProgressTracker. The constructor builds a title with a LIVE badge, a status
 * line with a percentage and a ProgressTrack, a phase line with an ETA, a panel of four metric
 * cards, and the details and cancel buttons. Every tracker change signal and the details toggle
 * run the single refresh, which rewrites all parts from the tracker's current values. Whether the
 * details panel shows is local state flipped by toggleDetails, while Cancel only forwards to the
 * tracker's requestCancellation.
 */
#include "Quorvane/progress/EnhancedProgressView.h"

#include "ConversionEngine/progress/EnhancedProgressTracker.h"
#include "Quorvane/progress/HeartbeatDot.h"
#include "Quorvane/progress/MetricView.h"
#include "Quorvane/progress/ProgressColors.h"
#include "Quorvane/progress/ProgressStyle.h"
#include "Quorvane/progress/ProgressTexts.h"
#include "Quorvane/progress/ProgressTrack.h"
#include "Quorvane/symbols/Symbols.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace Quorvane
{

using ProgressStyle::Panel;
using ProgressStyle::plainLabel;
using ProgressStyle::scaledFont;

using ConversionEngine::EnhancedProgressTracker;

EnhancedProgressView::EnhancedProgressView(
    EnhancedProgressTracker& progressTracker, QWidget* parent)
    : QWidget(parent)
    , tracker_(progressTracker)
{
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(16, 16, 16, 16);
    stack->setSpacing(12);

    auto* header = new QVBoxLayout;
    header->setSpacing(8);

    auto* titleLine = new QHBoxLayout;
    titleLine->addWidget(
        plainLabel(QStringLiteral("Enhanced Progress Tracking"), scaledFont(1.0, QFont::Bold)));
    titleLine->addStretch(1);
    liveBadge_ = new QWidget;
    auto* badge = new QHBoxLayout(liveBadge_);
    badge->setContentsMargins(0, 0, 0, 0);
    badge->setSpacing(4);
    liveDot_ = new HeartbeatDot(8);
    badge->addWidget(liveDot_);
    QLabel* live = plainLabel(QStringLiteral("LIVE"), scaledFont(0.77, QFont::Medium));
    // Only the label's text turns green; refresh hides the whole badge while the tracker is
    // inactive.
    QPalette green = live->palette();
    green.setColor(QPalette::WindowText, ProgressColors::green());
    live->setPalette(green);
    badge->addWidget(live);
    titleLine->addWidget(liveBadge_);
    header->addLayout(titleLine);

    auto* statusBlock = new QVBoxLayout;
    statusBlock->setSpacing(4);
    auto* statusLine = new QHBoxLayout;
    statusLabel_ = plainLabel(QString(), scaledFont(0.85));
    percentLabel_ = plainLabel(QString(), scaledFont(0.85, QFont::Medium), true);
    statusLine->addWidget(statusLabel_, 1);
    statusLine->addWidget(percentLabel_);
    statusBlock->addLayout(statusLine);
    track_ = new ProgressTrack;
    track_->setAccessibleName(QStringLiteral("Progress"));
    statusBlock->addWidget(track_);
    header->addLayout(statusBlock);

    auto* phaseLine = new QHBoxLayout;
    phaseLine->addWidget(plainLabel(QStringLiteral("Phase:"), scaledFont(0.77), true));
    phaseLabel_ = plainLabel(QString(), scaledFont(0.77, QFont::Medium));
    // The margins pad the text inside the tinted, rounded background that refresh sets through a
    // style sheet.
    phaseLabel_->setContentsMargins(8, 2, 8, 2);
    phaseLabel_->setAutoFillBackground(false);
    phaseLine->addWidget(phaseLabel_);
    phaseLine->addStretch(1);
    etaLabel_ = plainLabel(QString(), scaledFont(0.77), true);
    phaseLine->addWidget(etaLabel_);
    header->addLayout(phaseLine);
    stack->addLayout(header);

    metricsPanel_ = new Panel;
    auto* metrics = new QVBoxLayout(metricsPanel_);
    metrics->setContentsMargins(16, 16, 16, 16);
    metrics->setSpacing(8);
    metrics->addWidget(
        plainLabel(QStringLiteral("Detailed Metrics"), scaledFont(1.0, QFont::DemiBold)));
    auto* grid = new QGridLayout;
    grid->setVerticalSpacing(12);
    grid->setHorizontalSpacing(12);
    // The order fixes the indices refresh writes to: 0 elapsed time, 1 progress updates, 2
    // stagnation events, 3 phase time.
    const std::pair<const char*, const char*> tiles[] = {
        { "Elapsed Time", "clock" },
        { "Progress Updates", "chart.line.uptrend.xyaxis" },
        { "Stagnation Events", "exclamationmark.triangle" },
        { "Phase Time", "timer" },
    };
    // Lays the four cards in two rows of two, row i / 2 and column i % 2; for example, i = 3 lands
    // in row 1, column 1.
    for (int i = 0; i < 4; ++i) {
        auto* card = new MetricCard(
            QString::fromUtf8(tiles[i].first), QString(), QString::fromUtf8(tiles[i].second));
        metricCards_.append(card);
        grid->addWidget(card, i / 2, i % 2);
    }
    // Equal stretches split the width evenly between the two columns.
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    metrics->addLayout(grid);
    stack->addWidget(metricsPanel_);

    auto* actions = new QHBoxLayout;
    // Created without text; refresh sets its text, icon and accessible name from showingDetails_.
    detailsButton_ = new QPushButton;
    connect(detailsButton_, &QPushButton::clicked, this, &EnhancedProgressView::toggleDetails);
    actions->addWidget(detailsButton_);
    actions->addStretch(1);
    cancelButton_ = new QPushButton(QStringLiteral("Cancel"));
    cancelButton_->setAccessibleName(QStringLiteral("Cancel"));
    QPalette red = cancelButton_->palette();
    red.setColor(QPalette::Button, ProgressColors::red());
    red.setColor(QPalette::ButtonText, Qt::white);
    cancelButton_->setPalette(red);
    // Cancel only asks the tracker to stop; refresh shows the button just while the tracker is
    // active.
    connect(cancelButton_, &QPushButton::clicked, &tracker_,
        &EnhancedProgressTracker::requestCancellation);
    actions->addWidget(cancelButton_);
    stack->addLayout(actions);

    // Each of the six tracker signals triggers the same full refresh rather than a partial update.
    connect(&tracker_, &EnhancedProgressTracker::progressChanged, this, [this] { refresh(); });
    connect(&tracker_, &EnhancedProgressTracker::statusMessageChanged, this, [this] { refresh(); });
    connect(&tracker_, &EnhancedProgressTracker::isActiveChanged, this, [this] { refresh(); });
    connect(&tracker_, &EnhancedProgressTracker::currentPhaseChanged, this, [this] { refresh(); });
    connect(
        &tracker_, &EnhancedProgressTracker::heartbeatActiveChanged, this, [this] { refresh(); });
    connect(
        &tracker_, &EnhancedProgressTracker::detailedMetricsChanged, this, [this] { refresh(); });
    // The first refresh fills every part before any signal arrives.
    refresh();
}

void EnhancedProgressView::toggleDetails()
{
    // Flips local state only; the tracker is not told.
    showingDetails_ = !showingDetails_;
    refresh();
}

void EnhancedProgressView::refresh()
{
    const bool active = tracker_.isActive();
    liveBadge_->setVisible(active);
    // The dot follows heartbeatActive even while the badge holding it is hidden.
    liveDot_->setBeating(tracker_.heartbeatActive());
    statusLabel_->setText(tracker_.statusMessage());
    percentLabel_->setText(ProgressTexts::percent(tracker_.progress()));
    track_->setProgress(tracker_.progress());
    // The shimmer needs both an active tracker and an active heartbeat.
    track_->setShimmer(active && tracker_.heartbeatActive());

    const ConversionEngine::ConversionPhase phase = tracker_.currentPhase();
    const QColor colour = ProgressColors::forPhase(phase);
    QColor tint = colour;
    // An alpha of 0.2 is about 51 of 255, written as #AARRGGBB through HexArgb so the style sheet
    // gets a translucent copy of the phase colour.
    tint.setAlphaF(0.2);
    phaseLabel_->setText(ConversionEngine::rawValue(phase));
    phaseLabel_->setStyleSheet(
        QStringLiteral("QLabel { color: %1; background: %2; border-radius: 4px; }")
            .arg(colour.name(QColor::HexRgb), tint.name(QColor::HexArgb)));

    const ConversionEngine::ConversionMetrics metrics = tracker_.detailedMetrics();
    const std::optional<double> remaining = tracker_.estimatedTimeRemaining();
    // The ETA is hidden while the tracker has no estimate; its old text stays but is not seen.
    etaLabel_->setVisible(remaining.has_value());
    if (remaining)
        etaLabel_->setText(QStringLiteral("ETA: ") + ProgressTexts::formatTime(*remaining));

    // The indices follow the order of the tiles table built in the constructor.
    metricCards_[0]->setValue(ProgressTexts::formatTime(tracker_.elapsedTime()));
    metricCards_[1]->setValue(QString::number(metrics.progressUpdates));
    metricCards_[2]->setValue(QString::number(metrics.stagnationEvents));
    metricCards_[3]->setValue(ProgressTexts::formatTime(tracker_.phaseElapsedTime()));
    metricsPanel_->setVisible(showingDetails_);

    const QString detailsText
        = showingDetails_ ? QStringLiteral("Hide Details") : QStringLiteral("Show Details");
    detailsButton_->setText(detailsText);
    detailsButton_->setAccessibleName(detailsText);
    // The chevron is redrawn in the current button text colour on every refresh.
    detailsButton_->setIcon(QIcon(symbolPixmap(
        showingDetails_ ? QStringLiteral("chevron.up") : QStringLiteral("chevron.down"),
        palette().color(QPalette::ButtonText), 12)));
    // The "symbol" property keeps the chevron's name beside the icon, so it can be read back from
    // the button.
    detailsButton_->setProperty(
        "symbol", showingDetails_ ? QStringLiteral("chevron.up") : QStringLiteral("chevron.down"));
    // Cancel is offered only while the tracker is active.
    cancelButton_->setVisible(active);
}

void EnhancedProgressView::paintEvent(QPaintEvent*)
{
    // Paints the same rounded window-coloured background, radius 12, as the batch view.
    ProgressStyle::paintRoundedBackground(*this, QPalette::Window, 12);
}

} // namespace Quorvane
