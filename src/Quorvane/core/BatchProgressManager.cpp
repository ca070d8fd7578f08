/*
 * Holds the per-file progress records of one batch and the batch figures derived from them,
 * emitting signals only when something differs. Each file event copies the record, stores it
 * through storeRecord, which takes the old record out of running sums and puts the new one in,
 * recomputes the batch figures from those sums, then publishes the record and the figures. The
 * sums let each update cost the same however many files the batch has; they are rebuilt from all
 * records when a whole list is set or a sum overflows. A repeating clock timer polls memory
 * statistics until the batch completes.
 */
#include "Quorvane/core/BatchProgressManager.h"

#include "platform/foundation/Logging.h"

#include <algorithm>
#include <cmath>

namespace Quorvane
{

using ConversionEngine::ConversionPhase;
using ConversionEngine::MemoryManager;
using ConversionEngine::MemoryStats;
using platform::foundation::Clock;

namespace
{

constexpr double bytesPerMebibyte = 1048576.0;
// Estimates further out than this (about 31,000 years) end at this offset, so
// that the end date stays a date.
constexpr double maximumOffsetMs = 1e15;

double secondsBetween(const QDateTime& from, const QDateTime& to)
{
    return static_cast<double>(from.msecsTo(to)) / 1000.0;
}

QDateTime addSeconds(const QDateTime& date, double seconds)
{
    // Clamping before rounding keeps llround in range: an estimate of 1e20 s becomes 1e15 ms.
    const double ms = std::clamp(seconds * 1000.0, -maximumOffsetMs, maximumOffsetMs);
    return date.addMSecs(static_cast<qint64>(std::llround(ms)));
}

// What remains of `elapsed` seconds of work that brought `progress` (> 0).
// Never negative, even for progress beyond 1; none when the division runs
// out of range.
std::optional<double> remainingTime(double elapsed, double progress)
{
    // Elapsed over progress is the whole expected time: 60 s at progress 0.25 gives 240 − 60 = 180
    // s remaining.
    const double remaining = elapsed / progress - elapsed;
    if (!std::isfinite(remaining))
        return std::nullopt;
    return std::max(0.0, remaining);
}

} // namespace

BatchProgressManager::BatchProgressManager(
    MemoryManager* memoryManager, Clock& clock, QObject* parent)
    : QObject(parent)
    , clock_(clock)
{
    // Without a given memory manager one is made and owned here, on the same clock; memoryManager_
    // then points at it for the object's life.
    if (!memoryManager) {
        MemoryManager::Environment environment;
        environment.clock = &clock_;
        ownMemoryManager_ = std::make_unique<MemoryManager>(
            defaultBufferPoolSize, defaultActiveBuffers, std::move(environment));
        memoryManager = ownMemoryManager_.get();
    }
    memoryManager_ = memoryManager;
    // The timer starts at construction, not with a batch.
    startProgressTimer();
}

BatchProgressManager::~BatchProgressManager() = default;

void BatchProgressManager::setShowPerformanceMetrics(bool show)
{
    if (showPerformanceMetrics_ == show)
        return;
    showPerformanceMetrics_ = show;
    emit showPerformanceMetricsChanged(show);
}

// ---- Batch events ------------------------------------------------------------------------

void BatchProgressManager::startBatch(const QStringList& files)
{
    QList<FileConversionProgress> records;
    records.reserve(files.size());
    for (const QString& file : files)
        records.append(FileConversionProgress(file));

    BatchConversionStats stats;
    stats.totalFiles = static_cast<int>(records.size());
    stats.startTime = clock_.now();

    setFileProgresses(records);
    setBatchStats(stats);
    // Not paused, can pause, cannot resume.
    setFlags(false, true, false);
    qCInfo(lcBatchProgress, "Started batch conversion with %ld files",
        static_cast<long>(records.size()));
}

void BatchProgressManager::updateInputSizes(const QHash<QString, int64_t>& sizes)
{
    // Once or twice a batch: every record may change, so all go together.
    QList<FileConversionProgress> records = fileProgresses_;
    BatchConversionStats stats = batchStats_;
    // The total is summed again over every record, so a file missing from sizes keeps its earlier
    // size and still counts.
    stats.totalInputSize = 0;
    for (FileConversionProgress& record : records) {
        if (const auto found = sizes.constFind(record.inputFile); found != sizes.cend())
            record.inputSize = *found;
        stats.totalInputSize += record.inputSize;
    }
    setFileProgresses(records);
    setBatchStats(stats);
}

void BatchProgressManager::updateFileProgress(
    const QString& inputFile, double progress, ConversionPhase phase)
{
    // A value that is not a number would poison every figure derived from it.
    if (!std::isfinite(progress))
        return;
    // Events for a path not in the batch are ignored; a path listed twice updates only its first
    // record.
    const qsizetype index = indexOf(inputFile);
    if (index < 0)
        return;

    const QDateTime now = clock_.now();
    const FileConversionProgress before = fileProgresses_.at(index);
    FileConversionProgress record = before;
    record.progress = progress;
    record.status = FileConversionStatus::processing(phase);
    if (!record.startTime)
        record.startTime = now;
    // The first store puts the new progress into the sums before the batch figures read them.
    storeRecord(index, record);

    // The batch figures see the file's speed from its previous update.
    BatchConversionStats stats = batchStats_;
    updateBatchStats(stats, now);
    updateFileMetrics(record, now);
    // The second store brings the file's new time remaining and speed into the sums for the next
    // update.
    storeRecord(index, record);

    // Compared with the record before both stores, so nothing is emitted when the update changed
    // nothing.
    publishRecord(index, before);
    setBatchStats(stats);
}

void BatchProgressManager::completeFile(const QString& inputFile, const QString& outputFile)
{
    completeFile(inputFile, outputFile, fileSizeOnDisk(outputFile));
}

void BatchProgressManager::completeFile(
    const QString& inputFile, const QString& outputFile, std::optional<int64_t> outputSize)
{
    const qsizetype index = indexOf(inputFile);
    if (index < 0)
        return;

    const QDateTime now = clock_.now();
    const FileConversionProgress before = fileProgresses_.at(index);
    FileConversionProgress record = before;
    record.status = FileConversionStatus::completed(outputFile);
    record.progress = 1.0;
    record.endTime = now;
    record.outputFile = outputFile;
    // Without a size the record keeps whatever output size it had.
    if (outputSize)
        record.outputSize = *outputSize;
    const QString name = record.fileName();
    storeRecord(index, record);

    BatchConversionStats stats = batchStats_;
    stats.completedFiles += 1;
    updateBatchStats(stats, now);

    publishRecord(index, before);
    setBatchStats(stats);
    qCInfo(lcBatchProgress, "Completed file: %s", qUtf8Printable(name));
}

void BatchProgressManager::failFile(const QString& inputFile, const QString& error)
{
    const qsizetype index = indexOf(inputFile);
    if (index < 0)
        return;

    const QDateTime now = clock_.now();
    const FileConversionProgress before = fileProgresses_.at(index);
    FileConversionProgress record = before;
    record.status = FileConversionStatus::failed(error);
    record.endTime = now;
    const QString name = record.fileName();
    storeRecord(index, record);

    BatchConversionStats stats = batchStats_;
    stats.failedFiles += 1;
    updateBatchStats(stats, now);

    publishRecord(index, before);
    setBatchStats(stats);
    qCCritical(
        lcBatchProgress, "Failed file: %s - %s", qUtf8Printable(name), qUtf8Printable(error));
}

void BatchProgressManager::pauseBatch()
{
    setFlags(true, false, true);
    qCInfo(lcBatchProgress, "Batch conversion paused");
}

void BatchProgressManager::resumeBatch()
{
    setFlags(false, true, false);
    qCInfo(lcBatchProgress, "Batch conversion resumed");
}

void BatchProgressManager::stopBatch()
{
    // Stopping keeps canPause as it was and only clears paused and resume.
    setFlags(false, canPause_, false);
    qCInfo(lcBatchProgress, "Batch conversion stopped");
}

void BatchProgressManager::completeBatch()
{
    // Completion keeps the paused flag, ends the memory polling, and sets the estimated end to the
    // real end.
    setFlags(isPaused_, false, false);
    refreshTimer_.cancel();
    BatchConversionStats stats = batchStats_;
    stats.estimatedEndTime = clock_.now();
    setBatchStats(stats);
    qCInfo(lcBatchProgress, "Batch conversion completed - %ld/%ld files",
        static_cast<long>(batchStats_.completedFiles), static_cast<long>(batchStats_.totalFiles));
}

// ---- Figures -------------------------------------------------------------------------------

void BatchProgressManager::startProgressTimer()
{
    refreshTimer_ = clock_.schedule(memoryRefreshInterval, true, [this] {
        if (memoryManager_)
            setMemoryStats(memoryManager_->getMemoryStats());
    });
}

void BatchProgressManager::updateBatchStats(BatchConversionStats& stats, const QDateTime& now) const
{
    const qsizetype count = fileProgresses_.size();
    // The mean progress: with 4 files at 1, 0.5, 0 and 0.5 the sum 2 gives 0.5.
    stats.totalProgress = count == 0 ? 0.0 : progressSum_.value() / static_cast<double>(count);
    stats.totalOutputSize = outputSizeSum_;
    // The speed is a mean over processing files only; completed and failed files leave that sum
    // when their status changes.
    stats.averageProcessingSpeed
        = processingCount_ > 0 ? processingSpeedSum_.value() / processingCount_ : 0.0;

    if (stats.totalProgress > 0) {
        // Without a start time the elapsed time is zero, which gives zero remaining.
        const double elapsed = secondsBetween(stats.startTime.value_or(now), now);
        if (const auto remaining = remainingTime(elapsed, stats.totalProgress)) {
            // An estimate out of range leaves the earlier one in place.
            stats.overallTimeRemaining = *remaining;
            stats.estimatedEndTime = addSeconds(now, *remaining);
        }
    }
}

void BatchProgressManager::updateFileMetrics(FileConversionProgress& record, const QDateTime& now)
{
    // The negated comparison also rejects a progress that is not a number.
    if (!record.startTime || !(record.progress > 0))
        return;
    const double progress = record.progress;
    const double elapsed = secondsBetween(*record.startTime, now);
    if (const auto remaining = remainingTime(elapsed, progress))
        record.timeRemaining = *remaining;
    // At the very first value no time has passed; the speed waits for the next.
    if (elapsed > 0) {
        const double speed
            = progress * static_cast<double>(record.fileSize()) / elapsed / bytesPerMebibyte;
        if (std::isfinite(speed))
            record.processingSpeed = speed;
    }
}

qsizetype BatchProgressManager::indexOf(const QString& inputFile) const
{
    // The index maps each path to its first record, so -1 means the path is not in the batch.
    return firstRecordOf_.value(inputFile, -1);
}

// ---- Records and their sums -----------------------------------------------------------------

void BatchProgressManager::setFileProgresses(const QList<FileConversionProgress>& records)
{
    // An equal list emits nothing; otherwise the index and the sums are rebuilt, and -1 tells
    // listeners the whole list changed.
    if (fileProgresses_ == records)
        return;
    fileProgresses_ = records;
    firstRecordOf_.clear();
    firstRecordOf_.reserve(records.size());
    for (qsizetype i = 0; i < records.size(); ++i) {
        if (!firstRecordOf_.contains(records[i].inputFile))
            firstRecordOf_.insert(records[i].inputFile, i);
    }
    sumRecords();
    emit fileProgressesChangedAt(-1);
    emit fileProgressesChanged(fileProgresses_);
}

void BatchProgressManager::storeRecord(qsizetype index, const FileConversionProgress& record)
{
    // Writing detaches the list only while a reader still holds a copy.
    FileConversionProgress& stored = fileProgresses_[index];
    // The old record leaves the sums before it is overwritten and the new one enters after, so the
    // sums follow the stored records.
    countInSums(stored, false);
    stored = record;
    countInSums(stored, true);
    // Values near the largest double overflow the sums; they are counted
    // again over the records until such values are gone.
    if (progressSum_.hasOverflowed() || processingSpeedSum_.hasOverflowed())
        sumRecords();
}

void BatchProgressManager::publishRecord(qsizetype index, const FileConversionProgress& before)
{
    if (fileProgresses_.at(index) == before)
        return;
    emit fileProgressesChangedAt(index);
    emit fileProgressesChanged(fileProgresses_);
}

void BatchProgressManager::countInSums(const FileConversionProgress& record, bool in)
{
    const double sign = in ? 1.0 : -1.0;
    progressSum_.add(sign * record.progress);
    // Output sizes are integers, so adding and taking out again is exact.
    outputSizeSum_ += in ? record.outputSize : -record.outputSize;
    // Only processing records count in the speed mean, judged by the status at the time of
    // counting, so a record leaves the same count it entered.
    if (record.status.isProcessing()) {
        processingCount_ += in ? 1 : -1;
        processingSpeedSum_.add(sign * record.processingSpeed);
    }
}

void BatchProgressManager::sumRecords()
{
    progressSum_.clear();
    outputSizeSum_ = 0;
    processingCount_ = 0;
    processingSpeedSum_.clear();
    for (const FileConversionProgress& record : std::as_const(fileProgresses_))
        countInSums(record, true);
}

// ---- Publishing -----------------------------------------------------------------------------

void BatchProgressManager::setBatchStats(const BatchConversionStats& stats)
{
    // Equal stats emit nothing; the defaulted comparison checks every field.
    if (batchStats_ == stats)
        return;
    batchStats_ = stats;
    emit batchStatsChanged(batchStats_);
}

void BatchProgressManager::setMemoryStats(const MemoryStats& stats)
{
    if (memoryStats_ == stats)
        return;
    memoryStats_ = stats;
    emit memoryStatsChanged(memoryStats_);
}

// Each flag emits its own signal, and only when it changes.
void BatchProgressManager::setFlags(bool isPaused, bool canPause, bool canResume)
{
    if (isPaused_ != isPaused) {
        isPaused_ = isPaused;
        emit isPausedChanged(isPaused);
    }
    if (canPause_ != canPause) {
        canPause_ = canPause;
        emit canPauseChanged(canPause);
    }
    if (canResume_ != canResume) {
        canResume_ = canResume;
        emit canResumeChanged(canResume);
    }
}

} // namespace Quorvane
