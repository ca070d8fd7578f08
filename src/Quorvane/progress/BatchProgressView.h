#pragma once

#include "Quorvane/core/FileConversionProgress.h"
#include "Quorvane/progress/FileDetailView.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class QLabel;
class QListView;
class QProgressBar;
class QPushButton;
class QToolButton;

namespace Quorvane
{

class BatchProgressManager;

class FileProgressListModel;
class MetricView;

// The batch bookkeeping on screen: the overall progress, a row per file,
// a detail sheet for a chosen file, the performance metrics and the pause,
// resume and details buttons. Redrawn on the bookkeeping's change signals.
class BatchProgressView : public QWidget
{
    Q_OBJECT

public:
    explicit BatchProgressView(BatchProgressManager& progressManager, QWidget* parent = nullptr);

    bool showingDetails() const { return showingDetails_; }
    const std::optional<FileConversionProgress>& selectedFile() const { return selectedFile_; }

    // Opens the detail sheet for the record at this row (a click does this).
    void selectRow(int row);

    // Parts, for tests and screenshots.
    QToolButton* metricsToggle() const { return metricsToggle_; }
    QLabel* completedLabel() const { return completedLabel_; }
    QLabel* percentLabel() const { return percentLabel_; }
    QProgressBar* overallBar() const { return overallBar_; }
    QLabel* timeRemainingLabel() const { return timeRemainingLabel_; }
    QListView* fileList() const { return fileList_; }
    FileProgressListModel* fileListModel() const { return fileListModel_; }
    QWidget* metricsPanel() const { return metricsPanel_; }
    MetricView* speedMetric() const { return speedMetric_; }
    MetricView* memoryMetric() const { return memoryMetric_; }
    MetricView* compressionMetric() const { return compressionMetric_; }
    QPushButton* pauseButton() const { return pauseButton_; }
    QPushButton* resumeButton() const { return resumeButton_; }
    QPushButton* showDetailsButton() const { return showDetailsButton_; }
    FileDetailView* detailSheet() const { return detailSheet_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refreshStats();
    void refreshMemory();
    void refreshControls();

    BatchProgressManager& manager_;
    bool showingDetails_ = false;
    std::optional<FileConversionProgress> selectedFile_;

    QToolButton* metricsToggle_ = nullptr;
    QLabel* completedLabel_ = nullptr;
    QLabel* percentLabel_ = nullptr;
    QProgressBar* overallBar_ = nullptr;
    QLabel* timeRemainingLabel_ = nullptr;
    QListView* fileList_ = nullptr;
    FileProgressListModel* fileListModel_ = nullptr;
    QWidget* metricsPanel_ = nullptr;
    MetricView* speedMetric_ = nullptr;
    MetricView* memoryMetric_ = nullptr;
    MetricView* compressionMetric_ = nullptr;
    QPushButton* pauseButton_ = nullptr;
    QPushButton* resumeButton_ = nullptr;
    QPushButton* showDetailsButton_ = nullptr;
    QPointer<FileDetailView> detailSheet_;
};

} // namespace Quorvane
