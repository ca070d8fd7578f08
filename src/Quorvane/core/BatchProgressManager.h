#pragma once

#include "ConversionEngine/progress/ConversionPhase.h"
#include "ConversionEngine/progress/MemoryManager.h"
#include "ConversionEngine/progress/MemoryStats.h"
#include "Quorvane/core/BatchConversionStats.h"
#include "Quorvane/core/ExactSum.h"
#include "Quorvane/core/FileConversionProgress.h"
#include "platform/foundation/Clock.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <optional>

namespace Quorvane
{

// The per-file and per-batch record of a batch conversion. The batch
// converter tells it what happens (startBatch, updateFileProgress for every
// progress value, completeFile or failFile, completeBatch); a batch progress
// view reads what it publishes. It also republishes the memory manager's
// figures every 0.5 s, from its creation until its first completed batch.
//
// A GUI-thread object: call it and read it there. A file is found by the first
// record whose input path equals the given one; calls for a path without a
// record do nothing. Estimates are always finite: a figure that cannot be
// worked out (no time has passed yet, a progress value that is not a number)
// keeps its previous value.
//
// A progress value, a completion or a failure costs the same however long the
// batch is: the file's record is found through an index by path, the batch
// figures come from sums kept as records change, and only the one record is
// written (the list is copied only when a reader still holds the old one).
class BatchProgressManager : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QList<Quorvane::FileConversionProgress> fileProgresses READ fileProgresses NOTIFY
            fileProgressesChanged)
    Q_PROPERTY(Quorvane::BatchConversionStats batchStats READ batchStats NOTIFY batchStatsChanged)
    Q_PROPERTY(ConversionEngine::MemoryStats memoryStats READ memoryStats NOTIFY memoryStatsChanged)
    Q_PROPERTY(bool isPaused READ isPaused NOTIFY isPausedChanged)
    Q_PROPERTY(bool canPause READ canPause NOTIFY canPauseChanged)
    Q_PROPERTY(bool canResume READ canResume NOTIFY canResumeChanged)
    Q_PROPERTY(bool showPerformanceMetrics READ showPerformanceMetrics WRITE
            setShowPerformanceMetrics NOTIFY showPerformanceMetricsChanged)

public:
    static constexpr double memoryRefreshInterval = 0.5; // seconds
    // The pool limits of the memory manager made when none is given.
    static constexpr int defaultBufferPoolSize = 50;
    static constexpr int defaultActiveBuffers = 20;

    // Uses `memoryManager` (not owned; it must outlive this object) or, when
    // null, a memory manager of its own with the default limits.
    explicit BatchProgressManager(ConversionEngine::MemoryManager* memoryManager = nullptr,
        platform::foundation::Clock& clock = platform::foundation::Clock::system(),
        QObject* parent = nullptr);
    ~BatchProgressManager() override;

    const QList<FileConversionProgress>& fileProgresses() const { return fileProgresses_; }
    BatchConversionStats batchStats() const { return batchStats_; }
    ConversionEngine::MemoryStats memoryStats() const { return memoryStats_; }
    bool isPaused() const { return isPaused_; }
    bool canPause() const { return canPause_; }
    bool canResume() const { return canResume_; }
    bool showPerformanceMetrics() const { return showPerformanceMetrics_; }
    void setShowPerformanceMetrics(bool show);

    ConversionEngine::MemoryManager* memoryManager() const { return memoryManager_; }
    // The clock the records' times come from; views measure elapsed times with it.
    platform::foundation::Clock& clock() const { return clock_; }
    // Whether memoryStats is still refreshed (true until the first completeBatch).
    bool isRefreshingMemoryStats() const { return refreshTimer_.isActive(); }

    // Replaces the records with one pending record per file, in order, and
    // starts the figures afresh. Reads nothing from the disk: the input sizes
    // (and the total input size) stay 0 until updateInputSizes brings them.
    void startBatch(const QStringList& files);
    // Stores input sizes in bytes, by input path, read off the window's
    // thread: every record of a path gets its size (the others keep theirs),
    // and the total input size becomes the sum of the records' sizes.
    void updateInputSizes(const QHash<QString, int64_t>& sizes);
    // Records a progress value of `inputFile` (not clamped; a value that is
    // not a finite number is ignored) and its phase; the file counts as
    // processing whatever it was before.
    void updateFileProgress(
        const QString& inputFile, double progress, ConversionEngine::ConversionPhase phase);
    // Reads the output's size from the disk: not on the GUI thread when the
    // drive may be slow; the batch converter hands over the size it measured
    // on its file thread instead.
    void completeFile(const QString& inputFile, const QString& outputFile);
    void completeFile(
        const QString& inputFile, const QString& outputFile, std::optional<int64_t> outputSize);
    void failFile(const QString& inputFile, const QString& error);
    // Only flags for a view; neither checks the current state.
    void pauseBatch();
    void resumeBatch();
    // Stop: a paused batch that is stopped is no longer paused and cannot be
    // resumed; Pause stays as it was.
    void stopBatch();
    // Ends the batch: no more pause or resume, the estimated end becomes now,
    // and the memory refresh stops for good.
    void completeBatch();

signals:
    void fileProgressesChanged(const QList<Quorvane::FileConversionProgress>& fileProgresses);
    // Every change of fileProgresses again, just before fileProgressesChanged,
    // for views that follow the records row by row: `index` is the one record
    // that changed in place, or -1 when any record may have changed, come or
    // gone (a new batch, input sizes).
    void fileProgressesChangedAt(qsizetype index);
    void batchStatsChanged(const Quorvane::BatchConversionStats& batchStats);
    void memoryStatsChanged(const ConversionEngine::MemoryStats& memoryStats);
    void isPausedChanged(bool isPaused);
    void canPauseChanged(bool canPause);
    void canResumeChanged(bool canResume);
    void showPerformanceMetricsChanged(bool showPerformanceMetrics);

private:
    void startProgressTimer();
    // Works out the batch figures of `stats` from the records' sums as of `now`.
    void updateBatchStats(BatchConversionStats& stats, const QDateTime& now) const;
    // Recomputes one file's remaining time and speed as of `now`.
    static void updateFileMetrics(FileConversionProgress& record, const QDateTime& now);
    qsizetype indexOf(const QString& inputFile) const;

    // Replaces all records, indexing them and summing them afresh.
    void setFileProgresses(const QList<FileConversionProgress>& records);
    // Writes `record` over the one at `index`, keeping the sums; publishes
    // nothing.
    void storeRecord(qsizetype index, const FileConversionProgress& record);
    // Publishes the record at `index` when it differs from `before`.
    void publishRecord(qsizetype index, const FileConversionProgress& before);
    // Counts `record` into the sums (`in`) or out of them.
    void countInSums(const FileConversionProgress& record, bool in);
    // Sums the records again from scratch.
    void sumRecords();
    void setBatchStats(const BatchConversionStats& stats);
    void setMemoryStats(const ConversionEngine::MemoryStats& stats);
    void setFlags(bool isPaused, bool canPause, bool canResume);

    platform::foundation::Clock& clock_;
    std::unique_ptr<ConversionEngine::MemoryManager> ownMemoryManager_;
    QPointer<ConversionEngine::MemoryManager> memoryManager_;

    QList<FileConversionProgress> fileProgresses_;
    // The first record of each input path.
    QHash<QString, qsizetype> firstRecordOf_;
    // Over all records: progress and output sizes; over the processing ones:
    // their count and speeds.
    ExactSum progressSum_;
    int64_t outputSizeSum_ = 0;
    int processingCount_ = 0;
    ExactSum processingSpeedSum_;
    BatchConversionStats batchStats_;
    ConversionEngine::MemoryStats memoryStats_;
    bool isPaused_ = false;
    bool canPause_ = false;
    bool canResume_ = false;
    bool showPerformanceMetrics_ = false;

    platform::foundation::TimerHandle refreshTimer_;
};

} // namespace Quorvane
