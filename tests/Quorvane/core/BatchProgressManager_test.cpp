/*
 * Tests BatchProgressManager, which keeps one progress record per input of a batch and the
 * batch-wide figures derived from those records, against a manual clock and a MemoryManager whose
 * resident size is fixed. A batch starts with startBatch, receives input sizes by path through
 * updateInputSizes, then gets progress, completion and failure by path; each such call changes at
 * most the first record of that path. Speeds and remaining times come from a record's input size
 * and the time since its first progress value, or since the batch start for the batch figures, and
 * the tests check they stay finite and carry no rounding error. Further tests cover the pause
 * flags, the half-second refresh of memory figures and the status and record value types.
 */
#include "Quorvane/core/BatchProgressManager.h"

#include "BookkeepingPrinters.h"
#include "ConversionEngine/LogCapture.h"
#include "support/TempDir.h"

#include <QFile>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

using namespace Quorvane;
using ConversionEngine::ConversionPhase;
using ConversionEngine::MemoryManager;
using ConversionEngine::MemoryStats;
using enginetests::LogCapture;
using platform::foundation::ManualMemoryPressureSource;
using platform::foundation::TestClock;

namespace
{

// Bytes per MiB; speeds here are megabytes per second in these units, so 50 MiB done in 10 s is 5.
constexpr int64_t MiB = 1048576;

class BatchProgressManagerTest : public ::testing::Test
{
protected:
    BatchProgressManagerTest()
    {
        MemoryManager::Environment environment;
        environment.clock = &clock;
        environment.pressureSource = std::make_unique<ManualMemoryPressureSource>();
        environment.residentMemory = [] { return uint64_t { 100 } << 20; };
        // 50 and 20 are the limits the manager picks for itself when given no memory manager, as
        // the test of that case checks; residentMemory returns a constant 100 MiB.
        memoryManager = std::make_unique<MemoryManager>(50, 20, std::move(environment));
        // manager is declared after memoryManager, so it is destroyed first and never outlives the
        // memory manager it points to.
        manager = std::make_unique<BatchProgressManager>(memoryManager.get(), clock);
        // Taken after both are built, so at(0) is the start instant of a batch started without
        // advancing the clock.
        start = clock.now();
    }

    // A file of `size` bytes (sparse, so large ones cost nothing).
    QString makeFile(const QString& name, int64_t size)
    {
        const QString path = dir.file(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        EXPECT_TRUE(file.resize(size));
        // Every file made is listed, outputs included, so startBatch hands over sizes for paths
        // outside the batch too; the manager drops those.
        made.insert(path, size);
        return path;
    }

    // Starts a batch of `files` and hands over the sizes of the files made,
    // as the batch converter does once it has read them.
    void startBatch(const QStringList& files)
    {
        manager->startBatch(files);
        manager->updateInputSizes(made);
    }

    // Returns a copy, so a value taken before an event keeps its figures when the manager's record
    // changes.
    FileConversionProgress record(int index) const { return manager->fileProgresses().at(index); }
    BatchConversionStats stats() const { return manager->batchStats(); }
    // Rounds to whole milliseconds, so at(0.5) is start plus 500 ms and equals the instants the
    // clock reaches after fractional advances.
    QDateTime at(double seconds) const { return start.addMSecs(std::llround(seconds * 1000)); }

    testsupport::TempDir dir;
    LogCapture log { QStringLiteral("quorvane.BatchProgress") };
    TestClock clock;
    std::unique_ptr<MemoryManager> memoryManager;
    std::unique_ptr<BatchProgressManager> manager;
    QDateTime start;
    QHash<QString, int64_t> made; // the files made, with their sizes
};

// Every figure a view could format is a finite number.
void expectFinite(const BatchProgressManager& manager)
{
    const BatchConversionStats stats = manager.batchStats();
    EXPECT_TRUE(std::isfinite(stats.totalProgress));
    EXPECT_TRUE(std::isfinite(stats.averageProcessingSpeed));
    // A missing remaining time counts as 0, so only a present one must be finite and not negative.
    EXPECT_TRUE(std::isfinite(stats.overallTimeRemaining.value_or(0)));
    EXPECT_GE(stats.overallTimeRemaining.value_or(0), 0);
    if (stats.estimatedEndTime) {
        EXPECT_TRUE(stats.estimatedEndTime->isValid());
    }
    for (const FileConversionProgress& record : manager.fileProgresses()) {
        EXPECT_TRUE(std::isfinite(record.progress));
        EXPECT_TRUE(std::isfinite(record.processingSpeed));
        EXPECT_TRUE(std::isfinite(record.timeRemaining.value_or(0)));
        EXPECT_GE(record.timeRemaining.value_or(0), 0);
    }
}

} // namespace

TEST_F(BatchProgressManagerTest, StartsIdleWithZeroFigures)
{
    EXPECT_TRUE(manager->fileProgresses().isEmpty());
    EXPECT_EQ(manager->batchStats(), BatchConversionStats {});
    EXPECT_EQ(manager->memoryStats(), MemoryStats {});
    EXPECT_FALSE(manager->isPaused());
    EXPECT_FALSE(manager->canPause());
    EXPECT_FALSE(manager->canResume());
    EXPECT_FALSE(manager->showPerformanceMetrics());
    EXPECT_EQ(manager->memoryManager(), memoryManager.get());
    EXPECT_TRUE(log.lines().empty());

    // The published values are readable as properties, as views bind them.
    EXPECT_EQ(
        manager->property("batchStats").value<BatchConversionStats>(), BatchConversionStats {});
    // Setting the property and then calling the setter with the same value gives one signal: the
    // second call changes nothing and emits nothing.
    QSignalSpy shown(manager.get(), &BatchProgressManager::showPerformanceMetricsChanged);
    EXPECT_TRUE(manager->setProperty("showPerformanceMetrics", true));
    manager->setShowPerformanceMetrics(true);
    EXPECT_TRUE(manager->showPerformanceMetrics());
    EXPECT_EQ(shown.count(), 1);
}

TEST_F(BatchProgressManagerTest, WithoutAMemoryManagerMakesItsOwnWithDefaultLimits)
{
    // Given no memory manager, the progress manager builds its own, with the limits checked below.
    BatchProgressManager own(nullptr, clock);
    ASSERT_NE(own.memoryManager(), nullptr);
    EXPECT_EQ(own.memoryManager()->maxBufferPoolSize(), 50);
    EXPECT_EQ(own.memoryManager()->maxActiveBuffers(), 20);
}

TEST_F(BatchProgressManagerTest, StartBatchMakesOnePendingRecordPerFileAndSumsInputSizes)
{
    const QString a = makeFile("a.wav", 10);
    const QString b = makeFile("b.wav", 20);
    const QString missing = dir.file("missing.wav");
    // The batch start is taken when startBatch runs, so the expected startTime is at(2).
    clock.advance(2);
    QSignalSpy records(manager.get(), &BatchProgressManager::fileProgressesChanged);
    QSignalSpy figures(manager.get(), &BatchProgressManager::batchStatsChanged);

    manager->startBatch({ a, b, missing });

    ASSERT_EQ(manager->fileProgresses().size(), 3);
    // One list signal for the whole startBatch, not one per file.
    EXPECT_EQ(records.count(), 1);
    const QStringList inputs { a, b, missing };
    for (int i = 0; i < 3; ++i) {
        const FileConversionProgress r = record(i);
        EXPECT_EQ(r.inputFile, inputs[i]);
        EXPECT_FALSE(r.id.isNull());
        EXPECT_EQ(r.status, FileConversionStatus::pending());
        EXPECT_EQ(r.progress, 0);
        EXPECT_FALSE(r.outputFile);
        EXPECT_FALSE(r.timeRemaining);
        EXPECT_EQ(r.processingSpeed, 0);
        EXPECT_EQ(r.outputSize, 0);
        EXPECT_FALSE(r.startTime);
        EXPECT_FALSE(r.endTime);
        // The files are on the disk, but the bookkeeping reads none of them.
        EXPECT_EQ(r.fileSize(), 0);
    }
    EXPECT_NE(record(0).id, record(1).id);

    BatchConversionStats expected;
    expected.totalFiles = 3;
    expected.startTime = at(2);
    EXPECT_EQ(stats(), expected);
    EXPECT_TRUE(manager->canPause());
    EXPECT_FALSE(manager->canResume());
    EXPECT_FALSE(manager->isPaused());
    EXPECT_EQ(log.count(QtInfoMsg, "Started batch conversion with 3 files"), 1);

    // The sizes read elsewhere: the unreadable file has none.
    clock.advance(1);
    // Only a and b get sizes; the missing file stays at 0 and adds nothing to the total of 10 + 20
    // = 30.
    manager->updateInputSizes({ { a, 10 }, { b, 20 } });
    EXPECT_EQ(record(0).fileSize(), 10);
    EXPECT_EQ(record(1).fileSize(), 20);
    EXPECT_EQ(record(2).fileSize(), 0);
    expected.totalInputSize = 30;
    EXPECT_EQ(stats(), expected);
    EXPECT_EQ(records.count(), 2);
    // updateInputSizes emits the list and the figures once each, making two of each with the ones
    // from startBatch.
    EXPECT_EQ(figures.count(), 2);

    // A new batch replaces the records, with fresh identities and no sizes yet.
    const QUuid firstId = record(0).id;
    manager->startBatch({ a });
    ASSERT_EQ(manager->fileProgresses().size(), 1);
    EXPECT_NE(record(0).id, firstId);
    EXPECT_EQ(record(0).fileSize(), 0);
    EXPECT_EQ(stats().totalInputSize, 0);
    manager->updateInputSizes({ { a, 10 } });
    EXPECT_EQ(stats().totalInputSize, 10);
    EXPECT_EQ(log.count(QtInfoMsg, "Started batch conversion with 1 files"), 1);
}

// Sizes arrive by path, in one hand-over or several, whatever the files
// have done meanwhile.
TEST_F(BatchProgressManagerTest, InputSizesGoToEveryRecordOfTheirPathAndSumToTheTotal)
{
    const QString a = dir.file("a.wav");
    const QString b = dir.file("b.wav");
    const QString c = dir.file("c.wav");
    // a is listed twice; progress for it goes to its first record only.
    manager->startBatch({ a, b, a, c });
    clock.advance(1);
    // Starts record 0's own clock at 1 s, before any size is known.
    manager->updateFileProgress(a, 0.5, ConversionPhase::processingAudio);

    struct Step {
        const char* what;
        QHash<QString, int64_t> sizes;
        std::vector<int64_t> recordSizes;
        int64_t total;
    };
    // A size reaches every record of its path, a path outside the batch is dropped, and a path
    // given again replaces its earlier size instead of adding to it: b at 5 then 9 leaves the
    // total at 6 MiB + 9.
    const std::vector<Step> steps {
        { "a path twice in the batch", { { a, 3 * MiB } }, { 3 * MiB, 0, 3 * MiB, 0 }, 6 * MiB },
        { "a path not in the batch", { { dir.file("other.wav"), 7 } }, { 3 * MiB, 0, 3 * MiB, 0 },
            6 * MiB },
        { "the rest, later", { { b, 5 }, { c, 0 } }, { 3 * MiB, 5, 3 * MiB, 0 }, 6 * MiB + 5 },
        { "a size read again", { { b, 9 } }, { 3 * MiB, 9, 3 * MiB, 0 }, 6 * MiB + 9 },
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        manager->updateInputSizes(step.sizes);
        for (size_t i = 0; i < step.recordSizes.size(); ++i)
            EXPECT_EQ(record(static_cast<int>(i)).fileSize(), step.recordSizes[i]) << i;
        EXPECT_EQ(stats().totalInputSize, step.total);
    }

    // The started file kept its figures; its speed now counts its size.
    EXPECT_EQ(record(0).progress, 0.5);
    EXPECT_EQ(record(0).status, FileConversionStatus::processing(ConversionPhase::processingAudio));
    EXPECT_EQ(record(0).startTime, at(1));
    clock.advance(2);
    manager->updateFileProgress(a, 0.75, ConversionPhase::processingAudio);
    // Speed is progress times input megabytes over seconds since the record's first value: 0.75 ×
    // 3 MB over the 2 s from 1 s to 3 s is 1.125 MB/s.
    EXPECT_NEAR(record(0).processingSpeed, 0.75 * 3 / 2, 1e-9);
}

// A batch of three as the batch converter drives it: the first file
// progresses and completes, the second fails, the third never starts.
TEST_F(BatchProgressManagerTest, FollowsABatchThroughProgressCompletionAndFailure)
{
    const QString movie = makeFile("movie.mov", 100 * MiB);
    const QString song = makeFile("song.wav", 20 * MiB);
    const QString last = makeFile("last.wav", 10 * MiB);
    // Made only to be the completed output; its size is handed over too but matches no batch path,
    // so the input total stays 100 + 20 + 10 = 130 MiB.
    const QString movieOut = makeFile("movie.mp4", 50 * MiB);
    startBatch({ movie, song, last });

    // 10 s in, the first value: the file's own clock starts now.
    clock.advance(10);
    manager->updateFileProgress(movie, 0.25, ConversionPhase::processingVideo);
    EXPECT_EQ(record(0).status, FileConversionStatus::processing(ConversionPhase::processingVideo));
    EXPECT_EQ(record(0).status.displayName(), "Processing Video");
    EXPECT_TRUE(record(0).isActive());
    EXPECT_EQ(record(0).startTime, at(10));
    // The file's elapsed time is 0, so elapsed / progress − elapsed gives 0 s.
    EXPECT_EQ(record(0).timeRemaining, 0.0);
    EXPECT_EQ(record(0).processingSpeed, 0); // no time has passed to measure a speed
    EXPECT_DOUBLE_EQ(stats().totalProgress, 0.25 / 3);
    // The batch clock started at 0: 10 s / (0.25 / 3) − 10 s = 120 − 10 = 110 s, so the end is
    // estimated at 120 s.
    EXPECT_NEAR(*stats().overallTimeRemaining, 110, 1e-9);
    EXPECT_EQ(stats().estimatedEndTime, at(120));
    EXPECT_EQ(stats().averageProcessingSpeed, 0);

    // 10 s later at 0.5: 5 s to go, 50 MiB in 10 s.
    clock.advance(10);
    manager->updateFileProgress(movie, 0.5, ConversionPhase::encodingFrames);
    EXPECT_EQ(record(0).startTime, at(10));
    EXPECT_NEAR(*record(0).timeRemaining, 10, 1e-9);
    // 10 s since the file's first value: 10 / 0.5 − 10 = 10 s to go, and 0.5 × 100 MB over 10 s is
    // 5 MB/s.
    EXPECT_NEAR(record(0).processingSpeed, 5, 1e-9);
    EXPECT_EQ(record(0).elapsedTime(clock.now()), 10.0);
    EXPECT_NEAR(*stats().overallTimeRemaining, 20 / (0.5 / 3) - 20, 1e-9); // 100 s
    EXPECT_EQ(stats().estimatedEndTime, at(120));
    // The batch figures are worked out before the file's own, so the mean
    // speed is the one of the previous value.
    EXPECT_EQ(stats().averageProcessingSpeed, 0);

    clock.advance(5);
    manager->updateFileProgress(movie, 0.8, ConversionPhase::encodingFrames);
    // The mean speed is now the 5 MB/s the record had before this value, while the record moves to
    // 0.8 × 100 MB over its 15 s, about 5.33 MB/s.
    EXPECT_NEAR(stats().averageProcessingSpeed, 5, 1e-9);
    EXPECT_NEAR(record(0).processingSpeed, 0.8 * 100 / 15, 1e-9);

    // Completion at 30 s.
    clock.advance(5);
    // With no size given, the output's size is taken from the file on disk, 50 MiB for movie.mp4.
    manager->completeFile(movie, movieOut);
    FileConversionProgress done = record(0);
    EXPECT_EQ(done.status, FileConversionStatus::completed(movieOut));
    EXPECT_EQ(done.status.displayName(), "Completed");
    EXPECT_EQ(done.progress, 1.0);
    EXPECT_EQ(done.outputFile, movieOut);
    EXPECT_EQ(done.outputSize, 50 * MiB);
    EXPECT_EQ(done.endTime, at(30));
    EXPECT_EQ(done.elapsedTime(at(1000)), 20.0); // ends at its end time
    EXPECT_EQ(stats().completedFiles, 1);
    // Progress is now 1 + 0 + 0 over three files; with 30 s elapsed, 30 / (1/3) − 30 = 60 s
    // remain.
    EXPECT_DOUBLE_EQ(stats().totalProgress, 1.0 / 3);
    EXPECT_EQ(stats().totalOutputSize, 50 * MiB);
    EXPECT_EQ(stats().averageProcessingSpeed, 0); // nothing is processing
    EXPECT_NEAR(*stats().overallTimeRemaining, 60, 1e-9);
    EXPECT_EQ(log.count(QtInfoMsg, "Completed file: movie.mov"), 1);

    // The second file gets going, then fails.
    clock.advance(10);
    manager->updateFileProgress(song, 0.2, ConversionPhase::processingAudio);
    clock.advance(4);
    manager->updateFileProgress(song, 0.5, ConversionPhase::processingAudio);
    // The song's own clock started at its first value at 40 s: 0.5 × 20 MB over 4 s is 2.5 MB/s.
    EXPECT_NEAR(record(1).processingSpeed, 0.5 * 20 / 4, 1e-9);
    clock.advance(1);
    const QString error = "Conversion failed\n\nCheck the input file and try again.";
    manager->failFile(song, error);
    EXPECT_EQ(record(1).status, FileConversionStatus::failed(error));
    EXPECT_EQ(record(1).status.displayName(), "Failed");
    // A failure keeps the progress reached, so the batch progress becomes (1 + 0.5 + 0) / 3.
    EXPECT_EQ(record(1).progress, 0.5);
    EXPECT_EQ(record(1).endTime, at(45));
    EXPECT_EQ(stats().failedFiles, 1);
    EXPECT_DOUBLE_EQ(stats().totalProgress, 1.5 / 3);
    EXPECT_EQ(log.count(QtCriticalMsg, "Failed file: song.wav - " + error), 1);

    // The third was never started; nothing in the batch skips a file.
    EXPECT_EQ(record(2).status, FileConversionStatus::pending());
    EXPECT_FALSE(record(2).elapsedTime(clock.now()));
    EXPECT_EQ(stats().skippedFiles, 0);

    clock.advance(5);
    manager->completeBatch();
    const BatchConversionStats end = stats();
    // Completing the batch sets the estimated end to the completion instant, 50 s.
    EXPECT_EQ(end.estimatedEndTime, at(50));
    EXPECT_EQ(end.startTime, at(0));
    EXPECT_EQ(end.totalFiles, 3);
    EXPECT_EQ(end.totalInputSize, 130 * MiB);
    // One completed of three is 33.3 %; the ratio is 50 MiB out over 130 MiB in.
    EXPECT_NEAR(end.completionPercentage(), 100.0 / 3, 1e-9);
    EXPECT_NEAR(end.compressionRatio(), 50.0 / 130, 1e-12);
    EXPECT_FALSE(manager->canPause());
    EXPECT_FALSE(manager->canResume());
    EXPECT_EQ(log.count(QtInfoMsg, "Batch conversion completed - 1/3 files"), 1);
    expectFinite(*manager);
}

TEST_F(BatchProgressManagerTest, FileSpeedAndRemainingTimeFollowTheFilesOwnClock)
{
    const QString big = makeFile("big.mov", 100 * MiB);
    startBatch({ big });
    clock.advance(3);
    // The record's own clock starts at this first value, 3 s into the batch; each case gives the
    // time since then.
    manager->updateFileProgress(big, 0.1, ConversionPhase::loading);

    struct Case {
        double after; // seconds since the file's first value
        double progress;
        double remaining;
        double speed; // MB/s
    };
    // Traced: after 5 s at 0.5, 5/0.5 − 5 = 5 s and 50 MB / 5 s = 10 MB/s; after 10 s at 0.25,
    // 10/0.25 − 10 = 30 s and 25 MB / 10 s = 2.5 MB/s; a value lower than the previous one is
    // taken as it is.
    for (const Case& c : { Case { 5, 0.5, 5, 10 }, Case { 10, 0.25, 30, 2.5 },
             Case { 20, 1.0, 0, 5 }, Case { 40, 0.5, 40, 1.25 } }) {
        SCOPED_TRACE(c.after);
        // Advances by the wanted elapsed time minus the current one, which has a value because the
        // first update set the start time.
        clock.advance(c.after - record(0).elapsedTime(clock.now()).value());
        manager->updateFileProgress(big, c.progress, ConversionPhase::processingVideo);
        EXPECT_NEAR(*record(0).timeRemaining, c.remaining, 1e-9);
        EXPECT_NEAR(record(0).processingSpeed, c.speed, 1e-9);
    }
}

// Values that would divide by zero or leave the range of a double keep the
// previous estimate instead of publishing Inf or NaN.
TEST_F(BatchProgressManagerTest, EstimatesStayFiniteForEveryProgressValue)
{
    const QString input = makeFile("input.wav", 8 * MiB);
    const QString empty = makeFile("empty.wav", 0);
    startBatch({ input, empty });
    clock.advance(10);
    manager->updateFileProgress(input, 0.1, ConversionPhase::processingAudio);
    clock.advance(10);
    manager->updateFileProgress(input, 0.2, ConversionPhase::processingAudio);
    const FileConversionProgress before = record(0);
    const BatchConversionStats statsBefore = stats();
    ASSERT_TRUE(before.timeRemaining);
    ASSERT_GT(before.processingSpeed, 0);

    constexpr double inf = std::numeric_limits<double>::infinity();
    // NaN and both infinities are dropped whole: no signal, and the record and the figures are as
    // before.
    for (double value : { std::numeric_limits<double>::quiet_NaN(), inf, -inf }) {
        SCOPED_TRACE(value);
        QSignalSpy changed(manager.get(), &BatchProgressManager::fileProgressesChanged);
        clock.advance(1);
        manager->updateFileProgress(input, value, ConversionPhase::finalizing);
        EXPECT_EQ(changed.count(), 0);
        EXPECT_EQ(record(0), before);
        EXPECT_EQ(stats(), statsBefore);
    }

    // A progress so small that elapsed / progress overflows.
    clock.advance(1);
    // The file's clock has run 14 s since its start at 10 s, and 14 / 1e-320 exceeds the largest
    // double; the batch's 24 s over a mean of 5e-321 overflows too, so both estimates stay as they
    // were.
    manager->updateFileProgress(input, 1e-320, ConversionPhase::processingAudio);
    EXPECT_EQ(record(0).progress, 1e-320);
    EXPECT_EQ(record(0).timeRemaining, before.timeRemaining);
    EXPECT_EQ(stats().overallTimeRemaining, statsBefore.overallTimeRemaining);
    expectFinite(*manager);

    // Beyond 1 (not clamped): nothing is left to do, not a negative time.
    manager->updateFileProgress(input, 1.5, ConversionPhase::processingAudio);
    EXPECT_EQ(record(0).progress, 1.5);
    // elapsed / 1.5 − elapsed is negative and comes out as 0.
    EXPECT_EQ(record(0).timeRemaining, 0.0);
    expectFinite(*manager);

    // Below 0 (not clamped either): no estimate from it.
    const FileConversionProgress positive = record(0);
    manager->updateFileProgress(input, -0.5, ConversionPhase::processingAudio);
    EXPECT_EQ(record(0).progress, -0.5);
    EXPECT_EQ(record(0).timeRemaining, positive.timeRemaining);
    EXPECT_EQ(record(0).processingSpeed, positive.processingSpeed);
    expectFinite(*manager);

    // An empty input and a first value at the batch's own start instant.
    BatchProgressManager fresh(memoryManager.get(), clock);
    fresh.startBatch({ empty });
    fresh.updateFileProgress(empty, 0.5, ConversionPhase::processingAudio);
    // With 0 s elapsed, the overall remaining time is 0 / 0.5 − 0 = 0.
    EXPECT_EQ(fresh.batchStats().overallTimeRemaining, 0.0);
    clock.advance(2);
    fresh.updateFileProgress(empty, 0.75, ConversionPhase::processingAudio);
    // No size was handed over for the empty file, so its speed is 0 whatever the time.
    EXPECT_EQ(fresh.fileProgresses().at(0).processingSpeed, 0);
    fresh.updateFileProgress(empty, 1.5, ConversionPhase::finalizing);
    EXPECT_EQ(fresh.batchStats().overallTimeRemaining, 0.0);
    // 2 s / 1.5 − 2 s is negative, so nothing remains and the end is the current instant.
    EXPECT_EQ(fresh.batchStats().estimatedEndTime, clock.now());
    expectFinite(fresh);
}

TEST_F(BatchProgressManagerTest, UpdatesGoToTheFirstRecordOfAPathAndIgnoreUnknownPaths)
{
    const QString twice = makeFile("twice.wav", 10);
    const QString out = makeFile("twice.m4a", 4);
    manager->startBatch({ twice, twice });

    // Every call for twice reaches record 0: the later failFile replaces the completed status, and
    // record 1 is never touched.
    manager->updateFileProgress(twice, 0.5, ConversionPhase::processingAudio);
    manager->completeFile(twice, out);
    manager->failFile(twice, "late");
    EXPECT_EQ(record(0).status, FileConversionStatus::failed("late"));
    EXPECT_EQ(record(1).status, FileConversionStatus::pending());
    EXPECT_EQ(record(1).progress, 0);

    const auto recordsBefore = manager->fileProgresses();
    const auto statsBefore = stats();
    log.clear();
    QSignalSpy records(manager.get(), &BatchProgressManager::fileProgressesChanged);
    QSignalSpy figures(manager.get(), &BatchProgressManager::batchStatsChanged);
    const QString stranger = dir.file("stranger.wav");
    // For each of the three calls, a path outside the batch changes nothing, emits nothing and
    // logs nothing.
    manager->updateFileProgress(stranger, 0.5, ConversionPhase::processingAudio);
    manager->completeFile(stranger, out);
    manager->failFile(stranger, "error");
    EXPECT_EQ(manager->fileProgresses(), recordsBefore);
    EXPECT_EQ(stats(), statsBefore);
    EXPECT_EQ(records.count(), 0);
    EXPECT_EQ(figures.count(), 0);
    EXPECT_TRUE(log.lines().empty());
}

// The batch figures are kept as running sums; after any sequence of events
// they are the figures worked out over every record, as the records stand
// (the mean speed over the processing records uses each record's speed from
// before the event: a file's own figures are worked out after the batch's).
TEST_F(BatchProgressManagerTest, KeptFiguresEqualTheFiguresOverEveryRecord)
{
    const QString a = dir.file("a.wav");
    const QString b = dir.file("b.wav");
    const QString c = dir.file("c.wav");
    const QString other = dir.file("other.wav");
    using Event = std::function<void()>;
    // Each helper returns a closure, so a case lists its events and the loop runs them one by one
    // with checks in between.
    const auto progress = [&](const QString& file, double value) -> Event {
        return [=, this] {
            manager->updateFileProgress(file, value, ConversionPhase::processingAudio);
        };
    };
    const auto complete = [&](const QString& file, int64_t size) -> Event {
        return [=, this] { manager->completeFile(file, file + ".m4a", size); };
    };
    const auto fail = [&](const QString& file) -> Event {
        return [=, this] { manager->failFile(file, "broken"); };
    };
    // Starts a batch and hands every file 8 MiB, as the batch converter does once it has read
    // them.
    const auto start = [&](const QStringList& files) -> Event {
        return [=, this] {
            manager->startBatch(files);
            QHash<QString, int64_t> sizes;
            for (const QString& file : files)
                sizes.insert(file, 8 * MiB);
            manager->updateInputSizes(sizes);
        };
    };
    struct Case {
        const char* what;
        std::vector<Event> events;
    };
    const std::vector<Case> cases {
        { "progress going back",
            { start({ a, b, c }), progress(a, 0.2), progress(a, 0.8), progress(a, 0.3),
                progress(b, 0.6), progress(a, 0.1) } },
        { "a failure after progress",
            { start({ a, b }), progress(a, 0.4), progress(a, 0.7), fail(a), progress(b, 0.5),
                fail(b) } },
        { "a file finishing twice, and reopened",
            { start({ a, b }), progress(a, 0.5), complete(a, 3000), complete(a, 1000),
                progress(a, 0.25), complete(a, 7000), complete(b, 5) } },
        { "a path listed twice, and one not listed",
            { start({ a, b, a }), progress(a, 0.5), progress(other, 0.9), complete(a, 100),
                progress(a, 0.3), fail(other), complete(other, 5), fail(a) } },
        { "values beyond the range and below zero",
            { start({ a, b }), progress(a, 1.5), progress(b, -0.5), progress(a, 1e-320),
                complete(b, 1), progress(a, 0.5) } },
        { "a new batch after one that ended half way",
            { start({ a, b, c }), progress(a, 0.9), complete(a, 400), progress(b, 0.5), fail(b),
                start({ c, a }), progress(c, 0.5), progress(a, 0.25), complete(c, 9) } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (size_t step = 0; step < c.events.size(); ++step) {
            SCOPED_TRACE(step);
            const QList<FileConversionProgress> before = manager->fileProgresses();
            const BatchConversionStats statsBefore = stats();
            // 1.5 s between events give every started record a non-zero elapsed time, so speeds
            // and remaining times take part in the figures.
            clock.advance(1.5);
            c.events[step]();
            const QList<FileConversionProgress>& after = manager->fileProgresses();
            if (after == before) { // a path without a record
                EXPECT_EQ(stats(), statsBefore);
                continue;
            }
            double progressSum = 0;
            int64_t outputSum = 0;
            double speedSum = 0;
            int processing = 0;
            for (qsizetype i = 0; i < after.size(); ++i) {
                progressSum += after[i].progress;
                outputSum += after[i].outputSize;
                if (after[i].status.isProcessing()) {
                    // A speed counts only if the same record, with the same id at the same index,
                    // existed before the event; records of a new batch count 0, matching figures
                    // worked out before each record's own.
                    speedSum += i < before.size() && before[i].id == after[i].id
                        ? before[i].processingSpeed
                        : 0;
                    ++processing;
                }
            }
            const BatchConversionStats figures = stats();
            EXPECT_DOUBLE_EQ(
                figures.totalProgress, after.isEmpty() ? 0 : progressSum / double(after.size()));
            EXPECT_EQ(figures.totalOutputSize, outputSum);
            EXPECT_DOUBLE_EQ(
                figures.averageProcessingSpeed, processing > 0 ? speedSum / processing : 0);
            // Checked only once progress is positive: batch elapsed / total progress − elapsed,
            // clamped at 0.
            if (figures.totalProgress > 0) {
                const double elapsed = figures.startTime->msecsTo(clock.now()) / 1000.0;
                EXPECT_NEAR(*figures.overallTimeRemaining,
                    std::max(0.0, elapsed / figures.totalProgress - elapsed), 1e-6);
            }
            // Every figure stays finite after each event, also after 1e-320 and values outside 0
            // to 1.
            expectFinite(*manager);
        }
    }
}

// Thousands of progress values of every size leave no rounding error behind:
// once every file has completed the batch is exactly done and nothing is
// processing.
TEST_F(BatchProgressManagerTest, ManyProgressValuesLeaveNoRoundingErrorInTheFigures)
{
    const QStringList files { dir.file("a.wav"), dir.file("b.wav"), dir.file("c.wav") };
    manager->startBatch(files);
    manager->updateInputSizes({ { files[0], 3 * MiB }, { files[1], 5 }, { files[2], 7 * MiB } });
    uint32_t noise = 12345;
    for (const QString& file : files) {
        for (int tick = 1; tick <= 5000; ++tick) {
            // A fixed-seed sequence, so every run feeds the same values.
            noise = noise * 1664525u + 1013904223u;
            // 0 to 6 ms between values.
            clock.advance(0.001 * (noise % 7));
            // Values run from about 0.0002 to just below 1: 5000/5001 plus at most 999 × 1e-7 / 3,
            // about 3.3e-5.
            const double value = tick / 5001.0 + (noise % 1000) * 1e-7 / 3.0;
            manager->updateFileProgress(file, value, ConversionPhase::processingAudio);
        }
        manager->completeFile(file, file + ".m4a", 1);
        // After each completion nothing is processing, so the mean speed is exactly 0.
        EXPECT_EQ(stats().averageProcessingSpeed, 0);
    }
    // Exact equality: three completed files at 1.0 each must give 1.0 with no trace of the 15000
    // values before them.
    EXPECT_EQ(stats().totalProgress, 1.0);
    EXPECT_EQ(stats().overallTimeRemaining, 0.0);
    // Each output was given as 1 byte.
    EXPECT_EQ(stats().totalOutputSize, 3);
}

// Progress values near the largest double overflow the sum of them; once
// they are gone the figures are the plain ones again.
TEST_F(BatchProgressManagerTest, FiguresComeBackAfterValuesBeyondTheirRange)
{
    const QString a = dir.file("a.wav");
    const QString b = dir.file("b.wav");
    manager->startBatch({ a, b });
    clock.advance(1);
    manager->updateFileProgress(a, 1e308, ConversionPhase::processingAudio);
    manager->updateFileProgress(b, 1e308, ConversionPhase::processingAudio);
    // 1e308 + 1e308 exceeds the largest double, so the mean is infinite.
    EXPECT_EQ(stats().totalProgress, std::numeric_limits<double>::infinity());
    manager->updateFileProgress(a, 0.5, ConversionPhase::processingAudio);
    // (0.5 + 1e308) / 2 is finite again.
    EXPECT_DOUBLE_EQ(stats().totalProgress, (0.5 + 1e308) / 2);
    manager->updateFileProgress(b, 0.25, ConversionPhase::processingAudio);
    // Exactly (0.5 + 0.25) / 2; infinity minus any finite value stays infinite, so this cannot
    // come from subtracting old values from the infinite sum.
    EXPECT_EQ(stats().totalProgress, 0.375);
    expectFinite(*manager);
}

// One record that changes is told as that record, then as the whole list;
// a new batch or new input sizes as a change of any record.
TEST_F(BatchProgressManagerTest, AChangeOfOneRecordIsToldWithItsIndex)
{
    const QString a = dir.file("a.wav");
    const QString b = dir.file("b.wav");
    QList<qsizetype> told;
    QList<QList<FileConversionProgress>> lists;
    QObject::connect(manager.get(), &BatchProgressManager::fileProgressesChangedAt, manager.get(),
        [&](qsizetype index) {
            EXPECT_EQ(told.size(), lists.size()) << "told before the whole list";
            told.append(index);
        });
    QObject::connect(manager.get(), &BatchProgressManager::fileProgressesChanged, manager.get(),
        [&](const QList<FileConversionProgress>& records) { lists.append(records); });

    manager->startBatch({ a, b });
    manager->updateInputSizes({ { b, 10 } });
    manager->updateFileProgress(b, 0.5, ConversionPhase::processingAudio);
    manager->updateFileProgress(b, 0.5, ConversionPhase::processingAudio); // no change
    manager->completeFile(a, a + ".m4a", 1);
    manager->failFile(b, "broken");
    manager->updateFileProgress(dir.file("other.wav"), 0.5, ConversionPhase::processingAudio);
    // −1 for startBatch and updateInputSizes, then 1, 0 and 1 for the records changed; the
    // repeated value and the unknown path tell nothing.
    EXPECT_EQ(told, (QList<qsizetype> { -1, -1, 1, 0, 1 }));
    ASSERT_EQ(lists.size(), told.size());
    EXPECT_EQ(lists.last(), manager->fileProgresses());
    // lists[2] is the list sent after b's first value.
    EXPECT_EQ(lists[2][1].progress, 0.5);
    EXPECT_EQ(lists[2][0].status, FileConversionStatus::pending());
}

TEST_F(BatchProgressManagerTest, ALateProgressValueReopensACompletedRecord)
{
    const QString input = makeFile("input.wav", 10);
    const QString out = makeFile("output.m4a", 5);
    manager->startBatch({ input });
    manager->completeFile(input, out);
    // A value after completion makes the record processing again, while the completed count stays
    // 1.
    manager->updateFileProgress(input, 0.9, ConversionPhase::processingAudio);
    EXPECT_EQ(record(0).status, FileConversionStatus::processing(ConversionPhase::processingAudio));
    EXPECT_EQ(record(0).progress, 0.9);
    EXPECT_EQ(stats().completedFiles, 1);
}

TEST_F(BatchProgressManagerTest, AnUnreadableOutputKeepsItsSizeAtZero)
{
    const QString input = makeFile("input.wav", 10);
    manager->startBatch({ input });
    // gone.m4a does not exist, so no size is read; no input sizes were handed over either, so the
    // ratio's input is 0.
    manager->completeFile(input, dir.file("gone.m4a"));
    EXPECT_EQ(record(0).outputSize, 0);
    EXPECT_EQ(record(0).outputFile, dir.file("gone.m4a"));
    EXPECT_EQ(stats().totalOutputSize, 0);
    // 0 with no input, as the stats test below also checks.
    EXPECT_EQ(stats().compressionRatio(), 0);
    EXPECT_EQ(log.count(QtInfoMsg, "Completed file: input.wav"), 1);
}

TEST(BatchConversionStatsTest, PercentageAndRatioGuardAgainstEmptyBatches)
{
    struct Case {
        int total;
        int completed;
        int64_t input;
        int64_t output;
        double percentage;
        double ratio;
    };
    // Percentage is completed / total × 100, 3 of 8 giving 37.5, and ratio is output / input, 5
    // MiB over 10 MiB giving 0.5; each is 0 when its divisor is 0, even with 100 bytes out and
    // none in.
    for (const Case& c : { Case { 0, 0, 0, 0, 0, 0 }, Case { 4, 1, 0, 100, 25, 0 },
             Case { 8, 3, 10485760, 5242880, 37.5, 0.5 }, Case { 2, 2, 100, 150, 100, 1.5 } }) {
        BatchConversionStats stats;
        stats.totalFiles = c.total;
        stats.completedFiles = c.completed;
        stats.totalInputSize = c.input;
        stats.totalOutputSize = c.output;
        EXPECT_EQ(stats.completionPercentage(), c.percentage);
        EXPECT_EQ(stats.compressionRatio(), c.ratio);
    }
}

TEST_F(BatchProgressManagerTest, PauseAndResumeOnlySwapFlags)
{
    struct Step {
        const char* action;
        bool isPaused;
        bool canPause;
        bool canResume;
    };
    const QString input = makeFile("input.wav", 10);
    // After completeBatch the batch stays marked paused but can neither pause nor resume; a resume
    // then still clears the pause and allows pausing again.
    const std::vector<Step> steps { { "start", false, true, false }, { "pause", true, false, true },
        { "pause", true, false, true }, { "resume", false, true, false },
        { "pause", true, false, true }, { "complete", true, false, false },
        { "resume", false, true, false }, { "start", false, true, false } };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.action);
        const std::string action = step.action;
        if (action == "start")
            manager->startBatch({ input });
        else if (action == "pause")
            manager->pauseBatch();
        else if (action == "resume")
            manager->resumeBatch();
        else
            manager->completeBatch();
        EXPECT_EQ(manager->isPaused(), step.isPaused);
        EXPECT_EQ(manager->canPause(), step.canPause);
        EXPECT_EQ(manager->canResume(), step.canResume);
    }
    // Every pause call logs, also one on an already paused batch: three pause steps and two resume
    // steps.
    EXPECT_EQ(log.count(QtInfoMsg, "Batch conversion paused"), 3);
    EXPECT_EQ(log.count(QtInfoMsg, "Batch conversion resumed"), 2);
    EXPECT_EQ(record(0).status, FileConversionStatus::pending());
}

TEST_F(BatchProgressManagerTest, FlagSignalsFireOnChangesOnly)
{
    QSignalSpy paused(manager.get(), &BatchProgressManager::isPausedChanged);
    QSignalSpy canPause(manager.get(), &BatchProgressManager::canPauseChanged);
    QSignalSpy canResume(manager.get(), &BatchProgressManager::canResumeChanged);
    // No batch was started, so canPause was already false and pausing leaves it so.
    manager->pauseBatch();
    manager->pauseBatch();
    EXPECT_EQ(paused.count(), 1);
    EXPECT_EQ(canResume.count(), 1);
    EXPECT_EQ(canPause.count(), 0); // was already false
    manager->resumeBatch();
    EXPECT_EQ(paused.count(), 2);
    EXPECT_EQ(canPause.count(), 1);
    EXPECT_EQ(canResume.count(), 2);
}

// The memory figures are refreshed every half second from creation until the
// first completed batch, and never again after it.
TEST_F(BatchProgressManagerTest, MemoryFiguresRefreshUntilTheFirstCompletedBatch)
{
    EXPECT_TRUE(manager->isRefreshingMemoryStats());
    QSignalSpy refreshed(manager.get(), &BatchProgressManager::memoryStatsChanged);
    // held keeps every tracked buffer alive for the rest of the test.
    std::vector<ConversionEngine::SharedSampleBuffer> held;
    auto holdBuffer = [&] {
        held.push_back(std::make_shared<platform::media::SampleBuffer>());
        memoryManager->trackBuffer(held.back());
    };

    holdBuffer();
    // 0.4 s is before the first half-second refresh, so the figures are still the empty ones.
    clock.advance(0.4);
    EXPECT_EQ(manager->memoryStats(), MemoryStats {});
    clock.advance(0.1);
    // The first refresh at 0.5 s copies the memory manager's figures, now with one buffer tracked.
    EXPECT_EQ(manager->memoryStats(), (MemoryStats { 4096, 4096, 0, 1, false }));
    EXPECT_EQ(refreshed.count(), 1);

    holdBuffer();
    clock.advance(0.5);
    // Each refresh takes getMemoryStats as it stands, here with two buffers.
    EXPECT_EQ(manager->memoryStats(), memoryManager->getMemoryStats());
    EXPECT_EQ(manager->memoryStats().activeBuffers, 2);

    // An empty batch, completed at once, is enough to stop the refresh.
    manager->startBatch({});
    manager->completeBatch();
    EXPECT_FALSE(manager->isRefreshingMemoryStats());
    const MemoryStats frozen = manager->memoryStats();
    holdBuffer();
    manager->startBatch({ dir.file("next.wav") }); // a later batch does not restart it
    clock.advance(5);
    EXPECT_EQ(manager->memoryStats(), frozen);
    // The memory manager's own figures moved with the third buffer; the copy kept by the progress
    // manager did not.
    EXPECT_NE(memoryManager->getMemoryStats(), frozen);
    EXPECT_EQ(log.count(QtInfoMsg, "Batch conversion completed - 0/0 files"), 1);
}

TEST(FileConversionStatusTest, EachCaseHasItsNameColourAndSymbol)
{
    using Kind = FileConversionStatus::Kind;
    struct Case {
        FileConversionStatus status;
        Kind kind;
        const char* name;
        StatusColor color;
        const char* icon;
    };
    // Every processing phase shares one kind, colour and icon; only the name follows the phase.
    const std::vector<Case> cases {
        { FileConversionStatus::processing(ConversionPhase::analyzing), Kind::processing,
            "Analyzing Media", StatusColor::blue, "gearshape.2" },
        { FileConversionStatus::processing(ConversionPhase::writing), Kind::processing,
            "Writing Output", StatusColor::blue, "gearshape.2" },
        { FileConversionStatus::completed("/out/a.m4a"), Kind::completed, "Completed",
            StatusColor::green, "checkmark.circle.fill" },
        { FileConversionStatus::failed("disk full"), Kind::failed, "Failed", StatusColor::red,
            "xmark.circle.fill" },
        { FileConversionStatus::skipped("duplicate"), Kind::skipped, "Skipped", StatusColor::orange,
            "minus.circle.fill" },
        { FileConversionStatus::pending(), Kind::pending, "Pending", StatusColor::secondary,
            "clock" },
        { FileConversionStatus::paused(), Kind::paused, "Paused", StatusColor::yellow,
            "pause.circle.fill" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.status.kind(), c.kind);
        EXPECT_EQ(c.status.displayName(), c.name);
        EXPECT_EQ(c.status.color(), c.color);
        EXPECT_EQ(c.status.icon(), c.icon);
        EXPECT_EQ(c.status.isProcessing(), c.kind == Kind::processing);
    }
    // A default-made status is pending.
    EXPECT_EQ(FileConversionStatus(), FileConversionStatus::pending());
}

TEST(FileConversionStatusTest, EqualMeansSameCaseAndSamePayload)
{
    using S = FileConversionStatus;
    EXPECT_EQ(S::processing(ConversionPhase::loading), S::processing(ConversionPhase::loading));
    EXPECT_NE(S::processing(ConversionPhase::loading), S::processing(ConversionPhase::finalizing));
    EXPECT_EQ(S::completed("/a"), S::completed("/a"));
    EXPECT_NE(S::completed("/a"), S::completed("/b"));
    // The same payload under a different kind is unequal.
    EXPECT_NE(S::failed("x"), S::skipped("x"));
    EXPECT_NE(S::failed("x"), S::failed("y"));
    EXPECT_NE(S::pending(), S::paused());
    EXPECT_NE(S::processing(ConversionPhase::initializing), S::pending());
    EXPECT_EQ(S::completed("/a").outputFile(), "/a");
    EXPECT_EQ(S::failed("x").error(), "x");
    EXPECT_EQ(S::skipped("why").reason(), "why");
    // A status that is not completed gives an empty output file.
    EXPECT_EQ(S::failed("x").outputFile(), QString());
}

TEST(FileConversionProgressTest, KeepsTheInputSizeItWasGivenAndCountsElapsedTime)
{
    testsupport::TempDir dir;
    const QString path = dir.file("growing.wav");
    // A record made from a path alone has no input size until one is assigned.
    FileConversionProgress record(path);
    EXPECT_EQ(record.fileName(), "growing.wav");
    EXPECT_EQ(record.fileSize(), 0);
    // A file that does not exist yet has no size on disk.
    EXPECT_EQ(fileSizeOnDisk(path), std::nullopt);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("12345");
    file.flush();
    // The record reads no disk; the disk is asked afresh by fileSizeOnDisk.
    EXPECT_EQ(record.fileSize(), 0);
    EXPECT_EQ(fileSizeOnDisk(path), 5);
    record.inputSize = 5;
    file.write("678");
    file.flush();
    EXPECT_EQ(fileSizeOnDisk(path), 8);
    // The record keeps the assigned 5 while the file has grown to 8.
    EXPECT_EQ(record.fileSize(), 5);
    EXPECT_EQ(fileSizeOnDisk(QString()), std::nullopt);

    const QDateTime t0(QDate(2026, 3, 1), QTime(9, 0), Qt::UTC);
    // With no start time there is no elapsed time.
    EXPECT_FALSE(record.elapsedTime(t0));
    record.startTime = t0;
    EXPECT_EQ(record.elapsedTime(t0.addMSecs(2500)), 2.5);
    record.endTime = t0.addSecs(4);
    // Once endTime is set, elapsed time stops there: 4 s, not 60.
    EXPECT_EQ(record.elapsedTime(t0.addSecs(60)), 4.0);
}
