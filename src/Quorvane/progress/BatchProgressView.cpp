/*
 * Shows a BatchProgressManager's batch. The constructor builds the header, the overall bar, the
 * file list, the metrics panel and the buttons, connects the manager's change signals to three
 * refresh methods that each rewrite only their own part, and calls all three once so the widgets
 * start filled. The file list paints FileProgressRow delegates over a FileProgressListModel; a
 * click or activation calls selectRow, which copies the record and opens a FileDetailView sheet.
 * Pause, resume and the metrics toggle write to the manager, and the visibility they change comes
 * back through its signals.
 */
#include "Quorvane/progress/BatchProgressView.h"

#include "Quorvane/core/BatchProgressManager.h"
#include "Quorvane/progress/FileDetailView.h"
#include "Quorvane/progress/FileProgressListModel.h"
#include "Quorvane/progress/FileProgressRow.h"
#include "Quorvane/progress/MetricView.h"
#include "Quorvane/progress/ProgressColors.h"
#include "Quorvane/progress/ProgressStyle.h"
#include "Quorvane/progress/ProgressTexts.h"
#include "Quorvane/symbols/Symbols.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace Quorvane
{

using ProgressStyle::Panel;
using ProgressStyle::plainLabel;
using ProgressStyle::scaledFont;

BatchProgressView::BatchProgressView(BatchProgressManager& progressManager, QWidget* parent)
    : QWidget(parent)
    , manager_(progressManager)
{
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(16, 16, 16, 16);
    stack->setSpacing(16);

    // Header and overall progress.
    auto* top = new QVBoxLayout;
    top->setSpacing(12);
    auto* header = new QHBoxLayout;
    header->addWidget(
        plainLabel(QStringLiteral("Batch Conversion Progress"), scaledFont(1.0, QFont::Bold)));
    header->addStretch(1);
    metricsToggle_ = new QToolButton;
    metricsToggle_->setAutoRaise(true);
    metricsToggle_->setIcon(
        QIcon(symbolPixmap(QStringLiteral("chart.bar.xaxis"), ProgressColors::blue(), 18)));
    metricsToggle_->setToolTip(QStringLiteral("Toggle Performance Metrics"));
    metricsToggle_->setAccessibleName(QStringLiteral("Toggle Performance Metrics"));
    metricsToggle_->setFocusPolicy(Qt::StrongFocus);
    // The toggle flips the manager's flag, not local state; the panel follows through
    // showPerformanceMetricsChanged and refreshControls.
    connect(metricsToggle_, &QToolButton::clicked, this,
        [this] { manager_.setShowPerformanceMetrics(!manager_.showPerformanceMetrics()); });
    header->addWidget(metricsToggle_);
    top->addLayout(header);

    auto* overall = new QVBoxLayout;
    overall->setSpacing(4);
    auto* countLine = new QHBoxLayout;
    completedLabel_ = plainLabel(QString(), scaledFont(0.85), true);
    percentLabel_ = plainLabel(QString(), scaledFont(0.85, QFont::Medium));
    countLine->addWidget(completedLabel_);
    countLine->addStretch(1);
    countLine->addWidget(percentLabel_);
    overall->addLayout(countLine);
    overallBar_ = new QProgressBar;
    // A range of 0 to 1000 gives steps of a tenth of a percent; refreshStats scales the 0 to 1
    // progress by 1000 to match.
    overallBar_->setRange(0, 1000);
    overallBar_->setTextVisible(false);
    overallBar_->setFixedHeight(9);
    overallBar_->setAccessibleName(QStringLiteral("Batch progress"));
    QPalette barPalette = overallBar_->palette();
    barPalette.setColor(QPalette::Highlight, ProgressColors::accent());
    overallBar_->setPalette(barPalette);
    overall->addWidget(overallBar_);
    timeRemainingLabel_ = plainLabel(QString(), scaledFont(0.77), true);
    overall->addWidget(timeRemainingLabel_);
    top->addLayout(overall);
    stack->addLayout(top);

    // The file list: painted rows over a model, at most 300 tall.
    fileListModel_ = new FileProgressListModel(manager_, this);
    fileList_ = new QListView;
    fileList_->setModel(fileListModel_);
    // setItemDelegate does not take ownership, so parenting the delegate to the list ties its
    // lifetime to the list.
    fileList_->setItemDelegate(new FileProgressRow(fileList_));
    // Lets the view size every row like the first, which the painted rows must keep true.
    fileList_->setUniformItemSizes(true);
    fileList_->setSpacing(2);
    fileList_->setMaximumHeight(300);
    fileList_->setFrameShape(QFrame::NoFrame);
    fileList_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    fileList_->setAccessibleName(QStringLiteral("Files"));
    fileList_->viewport()->setAutoFillBackground(false);
    connect(fileList_, &QListView::clicked, this,
        [this](const QModelIndex& index) { selectRow(index.row()); });
    // Handling activated as well as clicked lets the keyboard open the sheet too.
    connect(fileList_, &QListView::activated, this,
        [this](const QModelIndex& index) { selectRow(index.row()); });
    stack->addWidget(fileList_);

    // Performance metrics.
    metricsPanel_ = new Panel;
    auto* metrics = new QVBoxLayout(metricsPanel_);
    metrics->setContentsMargins(16, 16, 16, 16);
    metrics->setSpacing(8);
    metrics->addWidget(
        plainLabel(QStringLiteral("Performance Metrics"), scaledFont(1.0, QFont::DemiBold)));
    auto* tiles = new QHBoxLayout;
    tiles->setSpacing(20);
    speedMetric_ = new MetricView(
        QStringLiteral("Processing Speed"), QString(), QStringLiteral("speedometer"));
    memoryMetric_
        = new MetricView(QStringLiteral("Memory Usage"), QString(), QStringLiteral("memorychip"));
    compressionMetric_ = new MetricView(
        QStringLiteral("Compression Ratio"), QString(), QStringLiteral("arrow.down.circle"));
    for (MetricView* tile : { speedMetric_, memoryMetric_, compressionMetric_ })
        tiles->addWidget(tile, 1);
    metrics->addLayout(tiles);
    stack->addWidget(metricsPanel_);

    // Controls.
    auto* controls = new QHBoxLayout;
    controls->setSpacing(12);
    pauseButton_ = new QPushButton(QStringLiteral("Pause"));
    resumeButton_ = new QPushButton(QStringLiteral("Resume"));
    resumeButton_->setDefault(true);
    showDetailsButton_ = new QPushButton(QStringLiteral("Show Details"));
    for (QPushButton* button : { pauseButton_, resumeButton_, showDetailsButton_ })
        button->setAccessibleName(button->text());
    connect(pauseButton_, &QPushButton::clicked, &manager_, &BatchProgressManager::pauseBatch);
    connect(resumeButton_, &QPushButton::clicked, &manager_, &BatchProgressManager::resumeBatch);
    // The flag has no view of its own to reveal.
    connect(showDetailsButton_, &QPushButton::clicked, this, [this] { showingDetails_ = true; });
    controls->addWidget(pauseButton_);
    controls->addWidget(resumeButton_);
    controls->addStretch(1);
    controls->addWidget(showDetailsButton_);
    stack->addLayout(controls);

    // Each signal refreshes only its own part; the pause, resume and metrics flags share
    // refreshControls.
    connect(&manager_, &BatchProgressManager::batchStatsChanged, this, [this] { refreshStats(); });
    connect(
        &manager_, &BatchProgressManager::memoryStatsChanged, this, [this] { refreshMemory(); });
    connect(&manager_, &BatchProgressManager::canPauseChanged, this, [this] { refreshControls(); });
    connect(
        &manager_, &BatchProgressManager::canResumeChanged, this, [this] { refreshControls(); });
    connect(&manager_, &BatchProgressManager::showPerformanceMetricsChanged, this,
        [this] { refreshControls(); });

    // The first calls fill the labels, bar and button visibility before any signal arrives.
    refreshStats();
    refreshMemory();
    refreshControls();
}

void BatchProgressView::selectRow(int row)
{
    // Invalid rows, such as the -1 of an invalid index, are ignored.
    if (row < 0 || row >= fileListModel_->records().size())
        return;
    // The sheet shows the record as it stands now, not later updates.
    selectedFile_ = fileListModel_->records()[row];
    showingDetails_ = true;
    if (detailSheet_)
        detailSheet_->close();
    detailSheet_ = new FileDetailView(*selectedFile_, manager_.clock().now(), this);
    // The sheet deletes itself when closed; detailSheet_ is a QPointer, so it reads null
    // afterwards.
    detailSheet_->setAttribute(Qt::WA_DeleteOnClose);
    // Finishing the sheet clears the selection, while showingDetails_ stays true.
    connect(detailSheet_, &QDialog::finished, this, [this] { selectedFile_.reset(); });
    // open() shows the sheet window-modal and returns at once.
    detailSheet_->open();
}

void BatchProgressView::refreshStats()
{
    const BatchConversionStats stats = manager_.batchStats();
    completedLabel_->setText(
        QStringLiteral("%1 of %2 files completed").arg(stats.completedFiles).arg(stats.totalFiles));
    percentLabel_->setText(
        QString::number(ProgressTexts::completedPercent(stats)) + QLatin1Char('%'));
    // A NaN or infinite total shows an empty bar instead of reaching the int cast.
    const double progress = std::isfinite(stats.totalProgress) ? stats.totalProgress : 0;
    // For example, 0.4567 becomes 456.7 and is truncated to 456; values outside 0 to 1 are clamped
    // first, so 1.2 fills the bar at 1000.
    overallBar_->setValue(static_cast<int>(std::clamp(progress, 0.0, 1.0) * 1000));
    // The line is hidden while the stats have no estimate; its old text stays but is not seen.
    timeRemainingLabel_->setVisible(stats.overallTimeRemaining.has_value());
    if (stats.overallTimeRemaining) {
        timeRemainingLabel_->setText(QStringLiteral("Time remaining: ")
            + ProgressTexts::formatTime(*stats.overallTimeRemaining));
    }
    speedMetric_->setValue(
        ProgressTexts::oneDecimal(stats.averageProcessingSpeed) + QStringLiteral(" MB/s"));
    compressionMetric_->setValue(
        ProgressTexts::oneDecimal(ProgressTexts::compressionPercent(stats)) + QLatin1Char('%'));
}

void BatchProgressView::refreshMemory()
{
    // Divides by 1024 × 1024; for example, 52428800 becomes 50 before formatting with one decimal.
    const double megabytes = static_cast<double>(manager_.memoryStats().currentUsage) / 1048576.0;
    memoryMetric_->setValue(ProgressTexts::oneDecimal(megabytes) + QStringLiteral(" MB"));
}

void BatchProgressView::refreshControls()
{
    // The buttons are hidden rather than disabled when the manager says they do not apply.
    pauseButton_->setVisible(manager_.canPause());
    resumeButton_->setVisible(manager_.canResume());
    metricsPanel_->setVisible(manager_.showPerformanceMetrics());
}

void BatchProgressView::paintEvent(QPaintEvent*)
{
    // Paints a rounded window-coloured background with radius 12 in place of a frame.
    ProgressStyle::paintRoundedBackground(*this, QPalette::Window, 12);
}

} // namespace Quorvane
