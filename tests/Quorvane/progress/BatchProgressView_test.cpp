/*
 * Checks that FileProgressListModel mirrors the per-file records of a BatchProgressManager, and
 * that BatchProgressView shows counts, percent, metrics, a detail sheet and pause and resume
 * buttons from them. Most tests drive a manager directly on a TestClock, so time moves only
 * through advance. The pause test instead runs a real batch through BatchHarness and waits on its
 * engine's calls. makeFiles writes real files of a chosen size in a temporary folder, and output
 * files are sized by hand, so the size-based metrics have known inputs.
 */
#include "Quorvane/core/BatchProgressManager.h"
#include "Quorvane/core/BatchTestSupport.h"
#include "Quorvane/progress/BatchProgressView.h"
#include "Quorvane/progress/FileDetailView.h"
#include "Quorvane/progress/FileProgressListModel.h"
#include "Quorvane/progress/FileProgressRow.h"
#include "Quorvane/progress/MetricView.h"
#include "platform/foundation/Clock.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListView>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>

using namespace Quorvane;
using ConversionEngine::ConversionPhase;

namespace
{

// Each file is sized with resize and closed when its QFile leaves scope at the end of the loop
// body; EXPECT rather than ASSERT keeps the path in the list even if opening fails.
QStringList makeFiles(const testsupport::TempDir& dir, int count, qint64 size = 1000)
{
    QStringList files;
    for (int i = 0; i < count; ++i) {
        const QString path = dir.file(QStringLiteral("file%1.wav").arg(i));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.resize(size);
        files.append(path);
    }
    return files;
}

struct ViewFixture {
    testsupport::TempDir dir;
    platform::foundation::TestClock clock;
    BatchProgressManager manager { nullptr, clock };
    // The view is declared after the manager, so it is built on a live manager and destroyed
    // before it.
    BatchProgressView view { manager };
};

} // namespace

// The view's list model follows the bookkeeping: a record that changes
// updates its row alone, new input sizes update rows in place, and only a
// new batch resets the list.
TEST(FileProgressListModel, FollowsTheRecordsRowByRowAndResetsForANewBatch)
{
    platform::foundation::TestClock clock;
    BatchProgressManager manager { nullptr, clock };
    const QStringList files { "/music/a.wav", "/music/b.wav", "/music/c.wav" };
    manager.startBatch(files);
    FileProgressListModel model(manager);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    // Each dataChanged signal carries a top-left and bottom-right index; their rows are spread
    // into a list, and the spy is cleared so each step sees only its own signals.
    const auto rowsChanged = [&] {
        QList<int> rows;
        for (const QList<QVariant>& change : std::as_const(changed)) {
            for (int row = change.at(0).toModelIndex().row();
                 row <= change.at(1).toModelIndex().row(); ++row)
                rows.append(row);
        }
        changed.clear();
        return rows;
    };
    ASSERT_EQ(model.rowCount(), 3);

    // A step names the event, the rows it should change and the reset count expected so far, which
    // adds up across steps.
    struct Step {
        const char* what;
        std::function<void()> event;
        QList<int> rows;
        int resets;
    };
    const std::vector<Step> steps {
        { "a progress value",
            [&] { manager.updateFileProgress(files[1], 0.5, ConversionPhase::processingAudio); },
            { 1 }, 0 },
        { "a completion", [&] { manager.completeFile(files[2], "/out/c.m4a", 10); }, { 2 }, 0 },
        { "a failure", [&] { manager.failFile(files[1], "broken"); }, { 1 }, 0 },
        { "an unknown file",
            [&] {
                // A file outside the batch matches no record, so no row changes.
                manager.updateFileProgress("/music/x.wav", 0.5, ConversionPhase::processingAudio);
            },
            {}, 0 },
        { "input sizes",
            [&] {
                // New sizes for rows 0 and 2 update those two rows in place, with no reset.
                manager.updateInputSizes({ { files[0], 7 }, { files[2], 9 } });
            },
            { 0, 2 }, 0 },
        { "a new batch", [&] { manager.startBatch(files.mid(0, 2)); }, {}, 1 },
        { "the same files again", [&] { manager.startBatch(files.mid(0, 2)); }, {}, 2 },
        { "a progress value in it",
            [&] { manager.updateFileProgress(files[0], 0.25, ConversionPhase::processingAudio); },
            { 0 }, 2 },
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.event();
        EXPECT_EQ(rowsChanged(), step.rows);
        EXPECT_EQ(resets.count(), step.resets);
        // After every step, the model's records must equal the manager's, in order.
        EXPECT_EQ(model.records(), manager.fileProgresses());
        EXPECT_EQ(model.rowCount(), manager.fileProgresses().size());
    }
}

TEST(BatchProgressView, BeforeAnyBatchShowsZeroOfZeroAndNoControls)
{
    ViewFixture f;
    f.view.show();
    EXPECT_EQ(f.view.completedLabel()->text(), QStringLiteral("0 of 0 files completed"));
    EXPECT_EQ(f.view.percentLabel()->text(), QStringLiteral("0%"));
    EXPECT_EQ(f.view.overallBar()->value(), 0);
    // With no batch, the time remaining, the pause and resume buttons and the metrics panel are
    // all hidden.
    EXPECT_FALSE(f.view.timeRemainingLabel()->isVisible());
    EXPECT_EQ(f.view.fileListModel()->rowCount(), 0);
    EXPECT_FALSE(f.view.pauseButton()->isVisible());
    EXPECT_FALSE(f.view.resumeButton()->isVisible());
    EXPECT_FALSE(f.view.metricsPanel()->isVisible());
    EXPECT_EQ(
        f.view.metricsToggle()->accessibleName(), QStringLiteral("Toggle Performance Metrics"));
}

TEST(BatchProgressView, CountsRowsMetricsAndTheDetailSheetFollowTheBatch)
{
    ViewFixture f;
    f.view.show();
    // Eight files of 1310720 bytes each, 10 MiB in all.
    const QStringList files = makeFiles(f.dir, 8, 10485760 / 8);
    f.manager.startBatch(files);
    // The sizes as the batch converter hands them over once it has read them.
    QHash<QString, int64_t> sizes;
    for (const QString& file : files)
        sizes.insert(file, 10485760 / 8);
    f.manager.updateInputSizes(sizes);
    // Three files complete, each with an output of 5242880 / 3 = 1747626 bytes, about 5 MiB in all
    // against 10 MiB of input, which matches the 50.0% compression.
    for (int i = 0; i < 3; ++i) {
        const QString output = f.dir.file(QStringLiteral("out%1.wav").arg(i));
        QFile out(output);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.resize(5242880 / 3);
        out.close();
        f.manager.updateFileProgress(files[i], 0.5, ConversionPhase::processingAudio);
        f.manager.completeFile(files[i], output);
    }
    // Advancing two seconds gives the batch a non-zero elapsed time for the speed metric.
    f.clock.advance(2);
    // 0.999 is shown as 99%, not rounded up to a full 100%.
    f.manager.updateFileProgress(files[3], 0.999, ConversionPhase::processingAudio);
    f.manager.failFile(files[4], QStringLiteral("Broken"));

    EXPECT_EQ(f.view.completedLabel()->text(), QStringLiteral("3 of 8 files completed"));
    // 3 of 8 files is 37.5%, shown as 37%.
    EXPECT_EQ(f.view.percentLabel()->text(), QStringLiteral("37%"));
    ASSERT_EQ(f.view.fileListModel()->rowCount(), 8);
    const auto record = [&](int row) { return f.view.fileListModel()->records()[row]; };
    EXPECT_EQ(FileProgressRow::percentText(record(3)), QStringLiteral("99%"));
    // Completed rows show no percent and no remaining time.
    EXPECT_TRUE(FileProgressRow::percentText(record(0)).isEmpty());
    EXPECT_TRUE(FileProgressRow::remainingText(record(0)).isEmpty());
    EXPECT_EQ(record(0).status.displayName(), QStringLiteral("Completed"));
    EXPECT_EQ(record(4).status.icon(), QStringLiteral("xmark.circle.fill"));
    EXPECT_EQ(record(4).status.displayName(), QStringLiteral("Failed"));
    // A row's accessible text is the bare file name.
    EXPECT_EQ(f.view.fileListModel()->index(3).data(Qt::AccessibleTextRole).toString(),
        QStringLiteral("file3.wav"));

    f.view.metricsToggle()->click();
    // The toggle flips the manager's flag, and the panel follows it.
    EXPECT_TRUE(f.manager.showPerformanceMetrics());
    EXPECT_TRUE(f.view.metricsPanel()->isVisible());
    EXPECT_EQ(f.view.compressionMetric()->value(), QStringLiteral("50.0%"));
    EXPECT_TRUE(f.view.speedMetric()->value().endsWith(QStringLiteral(" MB/s")));
    EXPECT_TRUE(f.view.memoryMetric()->value().endsWith(QStringLiteral(" MB")));

    // The sheet shows the record as it was chosen; a pending file has no
    // elapsed time and no output size.
    f.view.selectRow(5);
    ASSERT_TRUE(f.view.detailSheet());
    EXPECT_TRUE(f.view.selectedFile().has_value());
    QStringList labels;
    // lines takes the record and the current time; row 5 never started, so it has no elapsed or
    // output size line.
    for (const auto& line : FileDetailView::lines(record(5), f.clock.now()))
        labels.append(line.first);
    EXPECT_EQ(labels,
        (QStringList { "File Name", "Status", "Progress", "Processing Speed", "Input Size" }));
    const auto completedLines = FileDetailView::lines(record(0), f.clock.now());
    EXPECT_EQ(completedLines.last().first, QStringLiteral("Output Size"));
    // Escape closes the sheet and clears the selection.
    QTest::keyClick(f.view.detailSheet(), Qt::Key_Escape);
    EXPECT_FALSE(f.view.selectedFile().has_value());
}

TEST(BatchProgressView, PauseAndResumeSwapAndHoldARealBatchBeforeItsNextFile)
{
    batchtests::BatchHarness harness;
    testsupport::TempDir dir;
    const QStringList files = makeFiles(dir, 2);
    BatchProgressView view(*harness.converter->batchProgressManager());
    view.show();
    ConversionSettings settings;
    settings.outputFormat = OutputFormat::audio(AudioFormat::wav);
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("out")));
    harness.converter->convertFiles(files, settings, FileOptions {},
        dir.file(QStringLiteral("out")), {}, AudioLevelTarget::none(), false, harness.onError());
    // The engine appears only once the batch starts, so the wait checks that it exists before
    // counting its calls.
    ASSERT_TRUE(batchtests::processEventsUntil(
        [&] { return harness.engine && harness.engine->calls.size() == 1; }));
    EXPECT_TRUE(view.pauseButton()->isVisible());
    EXPECT_FALSE(view.resumeButton()->isVisible());

    view.pauseButton()->click();
    EXPECT_FALSE(view.pauseButton()->isVisible());
    EXPECT_TRUE(view.resumeButton()->isVisible());
    // The first file finishes while paused; after a short wait the engine still has only one call.
    harness.engine->succeed(0);
    QTest::qWait(50);
    EXPECT_EQ(harness.engine->calls.size(), 1u) << "a paused batch does not start its next file";

    view.resumeButton()->click();
    EXPECT_TRUE(view.pauseButton()->isVisible());
    // Resuming starts the second file, which is then finished so the batch ends.
    ASSERT_TRUE(batchtests::processEventsUntil([&] { return harness.engine->calls.size() == 2; }));
    harness.engine->succeed(1);
    ASSERT_TRUE(
        batchtests::processEventsUntil([&] { return !harness.converter->isBatchRunning(); }));
    // Once the batch has ended, neither button is shown.
    EXPECT_FALSE(view.pauseButton()->isVisible());
    EXPECT_FALSE(view.resumeButton()->isVisible());
}

TEST(BatchProgressView, TwoThousandFilesArePaintedRowsNotWidgets)
{
    ViewFixture f;
    QStringList files;
    // The 2000 paths are never created; the list only needs the records.
    for (int i = 0; i < 2000; ++i)
        files.append(f.dir.file(QStringLiteral("missing%1.wav").arg(i)));
    f.manager.startBatch(files);
    f.view.resize(500, 700);
    f.view.show();
    EXPECT_EQ(f.view.fileListModel()->rowCount(), 2000);
    // A list of bounded height and fewer than a hundred child widgets shows that rows are painted,
    // not built as widgets.
    EXPECT_LE(f.view.fileList()->height(), 300);
    EXPECT_LT(f.view.findChildren<QWidget*>().size(), 100);
    // Scrolled to the bottom, the last row must fall inside the viewport.
    f.view.fileList()->verticalScrollBar()->setValue(
        f.view.fileList()->verticalScrollBar()->maximum());
    const QRect lastRow = f.view.fileList()->visualRect(f.view.fileListModel()->index(1999));
    EXPECT_TRUE(lastRow.intersects(f.view.fileList()->viewport()->rect()));

    // A value update keeps each row's identity.
    const QUuid firstId = f.view.fileListModel()->records().first().id;
    f.manager.updateFileProgress(files.first(), 0.3, ConversionPhase::processingAudio);
    EXPECT_EQ(f.view.fileListModel()->records().first().id, firstId);
    // The record keeps its id while its progress takes the new value.
    EXPECT_EQ(f.view.fileListModel()->records().first().progress, 0.3);
}
