#include "Quorvane/core/MediaConverter.h"

#include "ConversionEngine/CaseRule.h"
#include "ConversionEngine/errors/ConversionError.h"
#include "Quorvane/core/BatchFailure.h"
#include "Quorvane/core/BatchFileIndex.h"
#include "Quorvane/core/ConverterBatchEngine.h"
#include "Quorvane/core/FileConversionProgress.h"
#include "Quorvane/core/FileThread.h"
#include "Quorvane/core/OutputNaming.h"
#include "Quorvane/core/OutputPlacement.h"
#include "Quorvane/core/SettingsMapping.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/FreedMemory.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QPointer>
#include <QPromise>
#include <QThread>

#include <cmath>
#include <optional>

namespace Quorvane
{

using ConversionEngine::ConversionError;
using ConversionEngine::ConversionPhase;
using ConversionEngine::EnhancedProgressTracker;
using ConversionEngine::MemoryManager;
using platform::foundation::Console;

namespace
{

QString fileName(const QString& path)
{
    return QFileInfo(path).fileName();
}

// Tells batches apart in events that arrive late. GUI thread only.
quint64 nextGeneration = 0;

QString fileCount(int index, int count)
{
    return QString::number(index + 1) + QStringLiteral("/") + QString::number(count);
}

// Stop has been asked for, or the batch's tracker has ended: no file starts
// and the tracker takes no more progress. The tracker turns inactive at its
// heartbeat after a Stop; the request itself is seen at once, so a Stop just
// before a file's end still counts.
bool stopRequested(const EnhancedProgressTracker& tracker)
{
    return !tracker.isActive() || tracker.cancellationRequested();
}

} // namespace

// One batch from convertFiles until it ends.
struct MediaConverter::Run {
    QStringList files;
    ConversionSettings settings;
    FileOptions options;
    QString outputDirectory;
    DeinterlacingMap deinterlacing;
    AudioLevelTarget levelTarget;
    bool useSourceDirectory = false;
    ConversionErrorCallback onError;

    QPromise<void> promise;
    quint64 generation = 0;
    int index = 0; // the file in progress, or the next one
    bool held = false; // paused before `index`
    // The inputs and the outputs written so far, which no output may
    // destroy; used on the file thread only.
    std::shared_ptr<BatchFileIndex> batchFiles;
    std::unique_ptr<FileStep> file;
    // Whether each output folder ignores case is asked of its drive once
    // per batch, not once per file.
    ConversionEngine::CaseRuleMemory caseRules;
};

// The file in progress.
struct MediaConverter::FileStep {
    bool audio = false;
    // Closed when the file has ended: later values from its channel are dropped.
    std::shared_ptr<bool> channelOpen = std::make_shared<bool>(true);
    // The overwrite rules' answer, on its way from the file thread.
    QFuture<OutputPlacement> planning;
    std::optional<OutputPlacement> placement;
    bool placing = false; // the output is being put in place on the file thread
};

MediaConverter::MediaConverter(platform::foundation::Clock& clock, QObject* parent)
    : MediaConverter(
        [&clock](MemoryManager& memoryManager) {
            return std::make_unique<ConverterBatchEngine>(memoryManager, clock);
        },
        clock, parent)
{
}

MediaConverter::MediaConverter(
    EngineFactory makeEngine, platform::foundation::Clock& clock, QObject* parent)
    : QObject(parent)
    , progressMessage_(QStringLiteral("Ready"))
{
    tracker_ = std::make_unique<EnhancedProgressTracker>(clock);
    MemoryManager::Environment environment;
    environment.clock = &clock;
    memoryManager_
        = std::make_unique<MemoryManager>(bufferPoolSize, activeBuffers, std::move(environment));
    engine_ = makeEngine(*memoryManager_);
    batchProgressManager_ = std::make_unique<BatchProgressManager>(memoryManager_.get(), clock);

    // The mirrors take the tracker's values one event-loop turn later, as
    // they were when published; a value written here directly is replaced by
    // any tracker value still on its way.
    auto* tracker = tracker_.get();
    connect(tracker, &EnhancedProgressTracker::progressChanged, this, &MediaConverter::setProgress,
        Qt::QueuedConnection);
    connect(tracker, &EnhancedProgressTracker::statusMessageChanged, this,
        &MediaConverter::setProgressMessage, Qt::QueuedConnection);
    connect(tracker, &EnhancedProgressTracker::isActiveChanged, this,
        &MediaConverter::setIsConverting, Qt::QueuedConnection);
    QMetaObject::invokeMethod(
        this,
        [this, progress = tracker->progress(), message = tracker->statusMessage(),
            active = tracker->isActive()] {
            setProgress(progress);
            setProgressMessage(message);
            setIsConverting(active);
        },
        Qt::QueuedConnection);

    // A batch held before a file goes on when it is resumed or stopped.
    connect(tracker, &EnhancedProgressTracker::isActiveChanged, this, [this](bool active) {
        if (!active)
            releaseHold();
    });
    connect(batchProgressManager_.get(), &BatchProgressManager::isPausedChanged, this,
        [this](bool paused) {
            if (!paused)
                releaseHold();
        });
}

MediaConverter::~MediaConverter()
{
    if (run_ && run_->file)
        *run_->file->channelOpen = false;
    // The converters stop their work at once and delete what they were
    // writing; nothing of it reaches this object any more.
    engine_.reset();
    // A file whose work ended but was not yet put in place leaves nothing
    // behind either: its temporary goes, an output it would replace stays.
    // A placement already on its way finishes on the file thread.
    if (run_ && run_->file && run_->file->placement && !run_->file->placing)
        onFileThread([placement = *run_->file->placement] { placement.discard(); });
    // A placement still being planned is discarded once it is: the file
    // thread runs its steps in order, so by then the plan has its answer.
    else if (run_ && run_->file && !run_->file->placement && run_->file->planning.isValid())
        onFileThread([planning = run_->file->planning] {
            if (planning.isCanceled())
                return;
            try {
                planning.result().discard();
            } catch (...) {
            }
        });
    if (run_)
        run_->promise.finish();
}

QString MediaConverter::batchAlreadyRunningMessage()
{
    return QStringLiteral("A conversion is still running. Wait until it has finished before "
                          "starting another one.");
}

QFuture<void> MediaConverter::convertFiles(const QStringList& files,
    const ConversionSettings& settings, const FileOptions& fileOptions,
    const QString& outputDirectory, const DeinterlacingMap& deinterlacingSettings,
    const AudioLevelTarget& levelTarget, bool useSourceDirectory, ConversionErrorCallback onError)
{
    if (run_) {
        Console::line(QStringLiteral("⚠️ ") + batchAlreadyRunningMessage());
        if (onError)
            onError(batchAlreadyRunningMessage());
        return QtFuture::makeReadyFuture();
    }

    run_ = std::make_unique<Run>();
    Run& run = *run_;
    run.files = files;
    run.settings = settings;
    run.options = fileOptions;
    run.outputDirectory = outputDirectory;
    run.deinterlacing = deinterlacingSettings;
    run.levelTarget = levelTarget;
    run.useSourceDirectory = useSourceDirectory;
    run.onError = std::move(onError);
    run.batchFiles = std::make_shared<BatchFileIndex>(files);
    run.generation = ++nextGeneration;
    run.promise.start();
    QFuture<void> future = run.promise.future();
    emit isBatchRunningChanged(true);

    setIsConverting(true);
    setProgress(0);
    tracker_->startTracking(ConversionPhase::initializing);
    batchProgressManager_->startBatch(files);
    bookkeptGeneration_ = run.generation;
    // Stat'ing every input waits on the drive, for long with many files on a
    // slow one: on the file thread, ahead of the first file's placement, so
    // the sizes reach the bookkeeping before any file's first progress value.
    const QFuture<QHash<QString, int64_t>> sizes = onFileThread([files] {
        QHash<QString, int64_t> sizes;
        sizes.reserve(files.size());
        for (const QString& file : files) {
            if (sizes.contains(file))
                continue;
            if (const std::optional<int64_t> size = fileSizeOnDisk(file))
                sizes.insert(file, *size);
        }
        return sizes;
    });
    whenFinished(sizes, this,
        [this, generation = run.generation](const QFuture<QHash<QString, int64_t>>& read) {
            // Even after the batch has ended, as long as its records are shown.
            if (bookkeptGeneration_ == generation)
                batchProgressManager_->updateInputSizes(read.result());
        });
    startFile();
    return future;
}

void MediaConverter::cancelConversion()
{
    Console::line(QStringLiteral("⏹️ Cancellation requested via MediaConverter"));
    tracker_->requestCancellation();
    setIsConverting(false);
    setProgress(0);
    setProgressMessage(QStringLiteral("Conversion cancelled"));
    releaseHold();
    // After the hold is released, so the stop is not announced as a resume.
    batchProgressManager_->stopBatch();
}

QString MediaConverter::currentFile() const
{
    if (!run_ || run_->index >= run_->files.size())
        return {};
    return run_->files.at(run_->index);
}

void MediaConverter::startFile()
{
    Run& run = *run_;
    const int count = static_cast<int>(run.files.size());
    const int index = run.index;
    if (index >= count) {
        completeBatch();
        return;
    }

    if (stopRequested(*tracker_)) {
        Console::line(QStringLiteral("⏹️ Conversion cancelled before processing file ")
            + fileCount(index, count));
        setIsConverting(false);
        endRun();
        return;
    }
    if (batchProgressManager_->isPaused()) {
        if (!run.held)
            Console::line(
                QStringLiteral("⏸️ Batch paused before file ") + fileCount(index, count));
        run.held = true;
        return;
    }

    const QString input = run.files.at(index);
    run.file = std::make_unique<FileStep>();
    FileStep& step = *run.file;
    const OutputFormat& format = run.settings.outputFormat;
    step.audio = format.isAudio();

    ProgressChannel channel = [self = QPointer<MediaConverter>(this), open = step.channelOpen,
                                  index, input](double value) {
        auto deliver = [self, open, index, input, value] {
            if (self && *open)
                self->relayProgress(index, input, value);
        };
        QCoreApplication* app = QCoreApplication::instance();
        if (app && QThread::currentThread() != app->thread())
            QMetaObject::invokeMethod(app, deliver, Qt::QueuedConnection);
        else
            deliver();
    };

    std::optional<ConversionEngine::DeinterlacingSettings> deinterlacing;
    if (const auto found = run.deinterlacing.constFind(input); found != run.deinterlacing.cend())
        deinterlacing = *found;
    // "Keep Original" keeps interlaced pictures as they are, whatever the file's settings say.
    const std::optional<ConversionEngine::DeinterlacingSettings> engineDeinterlacing
        = run.settings.interlacingHandlingMode == InterlacingHandlingMode::makeProgressive
        ? deinterlacing
        : std::nullopt;
    const QString folder = run.useSourceDirectory ? QFileInfo(input).path() : run.outputDirectory;
    // An empty folder would put outputs at the root, a relative one wherever
    // the program happened to start: neither is a place the user chose.
    if (!run.useSourceDirectory && (folder.isEmpty() || QDir::isRelativePath(folder))) {
        failFile(std::make_exception_ptr(ConversionError::outputLocationNotWritable(
                     folder.isEmpty() ? QStringLiteral("(no folder chosen)") : folder)),
            false);
        return;
    }
    const QString output = OutputNaming::buildOutputURL(input, format, run.settings.videoSettings,
        run.settings.audioSettings, run.settings.audioHandling, run.options, folder, deinterlacing,
        run.settings.interlacingHandlingMode, run.levelTarget);

    // The overwrite rules look at the disk and the journal records the
    // temporary: both on the file thread.
    run.file->planning
        = onFileThread([input, output, format, options = run.options, batchFiles = run.batchFiles,
                           useSourceDirectory = run.useSourceDirectory] {
              return OutputPlacement::plan(
                  input, output, format, options, *batchFiles, useSourceDirectory);
          });
    whenFinished(run.file->planning, this,
        [this, generation = run.generation, index, channel, engineDeinterlacing](
            const QFuture<OutputPlacement>& planned) {
            if (!run_ || run_->generation != generation || run_->index != index || !run_->file) {
                if (!planned.isCanceled())
                    try {
                        onFileThread([placement = planned.result()] { placement.discard(); });
                    } catch (...) {
                    }
                return;
            }
            run_->file->planning = {};
            // Stop pressed while the plan was on its way: the file is not
            // converted; its temporary goes and the batch ends before it.
            const bool stopped = stopRequested(*tracker_);
            try {
                run_->file->placement = planned.result();
            } catch (...) {
                if (stopped) {
                    stopBeforeFile();
                    return;
                }
                failFile(std::current_exception(), false);
                return;
            }
            if (stopped) {
                whenFinished(onFileThread([placement = *std::exchange(run_->file->placement, {})] {
                    placement.discard();
                }),
                    this, [this, generation](const QFuture<void>&) {
                        if (run_ && run_->generation == generation)
                            stopBeforeFile();
                    });
                return;
            }
            convertFile(channel, engineDeinterlacing);
        });
}

void MediaConverter::stopBeforeFile()
{
    *run_->file->channelOpen = false;
    run_->file.reset();
    startFile(); // sees the stop and ends the batch before this file
}

void MediaConverter::convertFile(const ProgressChannel& channel,
    const std::optional<ConversionEngine::DeinterlacingSettings>& engineDeinterlacing)
{
    Run& run = *run_;
    FileStep& step = *run.file;
    const int index = run.index;
    const QString& input = run.files.at(index);
    const OutputFormat& format = run.settings.outputFormat;
    QFuture<void> future;
    try {
        const QString& writePath = step.placement->writePath();
        if (const auto audioFormat = format.audioFormat())
            future = engine_->convertAudio(input, writePath,
                SettingsMapping::mapAudioFormat(*audioFormat),
                SettingsMapping::mapAudioSettings(run.settings.audioSettings, run.levelTarget),
                channel);
        else {
            ConversionEngine::VideoConversionSettings video = SettingsMapping::mapVideoSettings(
                run.settings.videoSettings, *format.videoFormat());
            video.sound = SettingsMapping::mapVideoSound(
                run.settings.audioHandling, run.settings.audioSettings, run.levelTarget);
            future = engine_->convertVideo(input, writePath, video, engineDeinterlacing, channel);
        }
    } catch (...) {
        failFile(std::current_exception(), step.audio);
        return;
    }

    // The watcher delivers the end of the file as an event on this thread,
    // even for a future that has already finished.
    whenFinished(
        future, this, [this, generation = run.generation, index](const QFuture<void>& finished) {
            if (run_ && run_->generation == generation && run_->index == index && run_->file)
                fileFinished(finished);
        });
}

void MediaConverter::fileFinished(const QFuture<void>& future)
{
    FileStep& step = *run_->file;
    *step.channelOpen = false;
    try {
        QFuture<void>(future).waitForFinished(); // rethrows the file's failure
        if (future.isCanceled())
            throw ConversionError::cancelled();
    } catch (...) {
        failFile(std::current_exception(), step.audio);
        return;
    }
    // Renames and flushes on the file thread; the window only hears the end.
    step.placing = true;
    whenFinished(onFileThread([placement = *step.placement, batchFiles = run_->batchFiles] {
        placement.complete();
        batchFiles->recordWritten(
            { placement.inputPath(), placement.outputPath() }, placement.replacedFile());
        return fileSizeOnDisk(placement.outputPath());
    }),
        this,
        [this, generation = run_->generation, index = run_->index](
            const QFuture<std::optional<int64_t>>& placed) {
            if (!run_ || run_->generation != generation || run_->index != index || !run_->file)
                return;
            run_->file->placing = false;
            std::optional<int64_t> outputSize;
            try {
                outputSize = placed.result();
            } catch (...) {
                failFile(std::current_exception(), run_->file->audio);
                return;
            }
            succeedFile(outputSize);
        });
}

void MediaConverter::succeedFile(std::optional<int64_t> outputSize)
{
    Run& run = *run_;
    const QString input = run.files.at(run.index);
    const OutputPlacement placement = *run.file->placement;
    if (placement.finish() == OutputPlacement::Finish::replaceInput) {
        batchProgressManager_->completeFile(input, input, outputSize);
        Console::line(QStringLiteral("✅ Replaced original file: ") + fileName(input));
    } else {
        batchProgressManager_->completeFile(input, placement.outputPath(), outputSize);
    }
    run.file.reset();
    ++run.index;
    startFile();
}

void MediaConverter::failFile(std::exception_ptr error, bool audioStep)
{
    Run& run = *run_;
    const QString input = run.files.at(run.index);
    if (run.file) {
        *run.file->channelOpen = false;
        // The temporary goes before the batch reports its end.
        if (std::optional<OutputPlacement> placement = std::exchange(run.file->placement, {})) {
            whenFinished(onFileThread([placement = *placement] { placement.discard(); }), this,
                [this, generation = run.generation, error, audioStep](const QFuture<void>&) {
                    if (run_ && run_->generation == generation)
                        failFile(error, audioStep);
                });
            return;
        }
    }
    if (audioStep)
        error = std::make_exception_ptr(BatchFailure::translateAudioFailure(error));
    const BatchFailure failure = BatchFailure::from(error);
    tracker_->stopTracking(failure.trackerText);
    batchProgressManager_->failFile(input, failure.message);
    if (run.onError)
        run.onError(failure.message);
    setIsConverting(false);
    endRun();
}

void MediaConverter::completeBatch()
{
    const int count = static_cast<int>(run_->files.size());
    tracker_->completeTracking(QStringLiteral("✅ ") + QString::number(count)
        + QStringLiteral(" files converted successfully."));
    setIsConverting(false);
    setProgress(0);
    batchProgressManager_->completeBatch();
    endRun();
}

void MediaConverter::endRun()
{
    // The flag clears before the future finishes, so that whoever waits for
    // it can start the next batch straight away.
    const std::unique_ptr<Run> run = std::move(run_);
    emit isBatchRunningChanged(false);
    run->promise.finish();
    // The batch's buffers are freed by now, but the allocator keeps them;
    // once per batch, not per file, as the walk locks every arena.
    platform::foundation::FreedMemory::releaseInBackground();
}

void MediaConverter::releaseHold()
{
    if (!run_ || !run_->held)
        return;
    run_->held = false;
    if (!batchProgressManager_->isPaused())
        Console::line(QStringLiteral("▶️ Batch resumed"));
    // Go on from the event loop, not from inside the signal that released it.
    QMetaObject::invokeMethod(
        this,
        [this, generation = run_->generation] {
            if (run_ && run_->generation == generation && !run_->file)
                startFile();
        },
        Qt::QueuedConnection);
}

void MediaConverter::relayProgress(int index, const QString& inputPath, double fileProgress)
{
    if (!run_ || !std::isfinite(fileProgress))
        return;
    // After Stop the running file goes on to its end, still reporting; the
    // tracker has said the batch's last line by then (or is about to), and a
    // file's line over it would tell whoever reads it next, such as the
    // window announcing the end, that the batch is still converting.
    if (!stopRequested(*tracker_)) {
        const int count = static_cast<int>(run_->files.size());
        const double overall = (fileProgress + index) / count;
        tracker_->updateProgress(overall,
            QStringLiteral("(") + fileCount(index, count) + QStringLiteral(") Converting ")
                + fileName(inputPath) + QStringLiteral("..."),
            ConversionPhase::processingVideo);
    }
    batchProgressManager_->updateFileProgress(
        inputPath, fileProgress, ConversionPhase::processingVideo);
}

void MediaConverter::setShowAdvancedProgress(bool show)
{
    if (showAdvancedProgress_ == show)
        return;
    showAdvancedProgress_ = show;
    emit showAdvancedProgressChanged(show);
}

void MediaConverter::setShowEnhancedProgress(bool show)
{
    if (showEnhancedProgress_ == show)
        return;
    showEnhancedProgress_ = show;
    emit showEnhancedProgressChanged(show);
}

void MediaConverter::setIsConverting(bool value)
{
    if (isConverting_ == value)
        return;
    isConverting_ = value;
    emit isConvertingChanged(value);
}

void MediaConverter::setProgress(double value)
{
    if (progress_ == value)
        return;
    progress_ = value;
    emit progressChanged(value);
}

void MediaConverter::setProgressMessage(const QString& value)
{
    if (progressMessage_ == value)
        return;
    progressMessage_ = value;
    emit progressMessageChanged(value);
}

} // namespace Quorvane
