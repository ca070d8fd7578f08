/*
 * Runs one video conversion at a time for the GUI thread. convertVideo refuses while busy, hooks
 * the tracker's signals and posts the path checks to the worker thread. Their answer returns
 * queued to pathsChecked, which either fails the promise or enters the converting state and, after
 * a short clock pause, lets startWork post runVideoConversion to the same worker. conversionEnded
 * then runs back on the GUI thread, removes the pending metadata on success, closes the state and
 * finishes the promise. checkingPaths_ and isConverting_ together mark a run as busy.
 */
#include "ConversionEngine/video/VideoConverter.h"

#include "ConversionEngine/SameFile.h"
#include "ConversionEngine/errors/ConversionError.h"
#include "ConversionEngine/errors/ErrorHandler.h"
#include "ConversionEngine/video/VideoConversionJob.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/NotificationHub.h"
#include "platform/media/MediaError.h"

namespace ConversionEngine
{

using platform::foundation::Console;
using platform::foundation::NotificationHub;

namespace
{

// The pause between entering the converting state and starting the work,
// which lets the GUI show the new state first.
constexpr double startPauseSeconds = 0.1;

// The text a failure shows in the status line.
QString failureDescription(const std::exception_ptr& failure)
{
    // Rethrown so the catch clauses, tried in order, pick the text of whichever type matches
    // first.
    try {
        std::rethrow_exception(failure);
    } catch (const ConversionError& error) {
        return error.errorDescription();
    } catch (const platform::media::MediaException& error) {
        return error.error().description;
    } catch (const std::exception& error) {
        return QString::fromUtf8(error.what());
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}

} // namespace

VideoConverter::VideoConverter(platform::foundation::Clock& clock, QObject* parent)
    : QObject(parent)
    , clock_(clock)
    , tracker_(clock)
{
    // Queued: the answer runs after the GUI thread's current work, like a task.
    connect(&NotificationHub::instance(), &NotificationHub::memoryPressureDetected, this,
        &VideoConverter::cancelConversion, Qt::QueuedConnection);

    queue_.setObjectName(QStringLiteral("crfProcessingQueue"));
    // Made without a parent, since Qt moves only parentless objects to another thread; the
    // destructor deletes it after the thread has stopped.
    queueContext_ = new QObject;
    queueContext_->moveToThread(&queue_);
    queue_.start();
}

VideoConverter::~VideoConverter()
{
    // The pending start is cancelled first so startWork never runs during destruction; the flag
    // tells running file work to stop, and wait blocks until the thread has ended before
    // queueContext_ is deleted.
    startPause_.cancel();
    stopRequested_ = true;
    queue_.quit();
    queue_.wait();
    delete queueContext_;
}

QFuture<void> VideoConverter::failedFuture(std::exception_ptr error)
{
    // The promise is started, given the exception and finished before returning, so the caller
    // gets a future that is already finished and rethrows on wait or result.
    QPromise<void> promise;
    QFuture<void> future = promise.future();
    promise.start();
    promise.setException(error);
    promise.finish();
    return future;
}

QFuture<void> VideoConverter::convertVideo(const QString& inputPath, const QString& outputPath,
    const VideoConversionSettings& settings, std::optional<DeinterlacingSettings> deinterlacing,
    ProgressChannel progress)
{
    // A refused call must not take over the running conversion's progress,
    // so the busy test comes before the channel is replaced.
    if (isConverting_ || checkingPaths_) {
        return failedFuture(std::make_exception_ptr(ConversionError::conversionFailed(
            QStringLiteral("A conversion is already in progress"))));
    }
    progressPassthrough_ = std::move(progress);

    // Tracking starts before the checks so that a refused path can still be reported through
    // stopTracking.
    tracker_.startTracking(ConversionPhase::initializing,
        [] { Console::line(QStringLiteral("⚠️ Video conversion cancellation requested")); });
    subscribeToTracker();

    // The request is copied into each queued lambda, so the worker never reads the caller's
    // arguments; stopRequested_ is reached through a pointer, which the destructor keeps valid by
    // waiting for the thread.
    VideoConversionRequest request { inputPath, outputPath, settings,
        PendingMetadata::readSnapshot(inputPath), &stopRequested_, deinterlacing };

    // Shared because the promise passes from this call to the worker lambda, back to pathsChecked
    // and startWork, and is finished by whichever step ends the run.
    auto promise = std::make_shared<QPromise<void>>();
    QFuture<void> future = promise->future();
    promise->start();
    // The checks stat the files and resolve links: on a stalled drive they
    // wait as long as reading would, so they run on the worker too.
    checkingPaths_ = true;
    QMetaObject::invokeMethod(
        queueContext_,
        [this, promise, request] {
            std::exception_ptr refusal;
            try {
                checkPaths(request.inputPath, request.outputPath);
            } catch (...) {
                refusal = std::current_exception();
            }
            QMetaObject::invokeMethod(
                this,
                [this, promise, refusal, request] { pathsChecked(promise, refusal, request); },
                Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
    return future;
}

void VideoConverter::checkPaths(const QString& inputPath, const QString& outputPath)
{
    ErrorHandler::validateInputFile(inputPath);
    ErrorHandler::validateOutputLocation(outputPath);
    // Replacing the output would delete the very file being read.
    if (isSameFile(inputPath, outputPath))
        throw ConversionError::conversionFailed(
            QStringLiteral("The output file is the input file"));
}

void VideoConverter::pathsChecked(
    Promise promise, std::exception_ptr refusal, const VideoConversionRequest& request)
{
    // Cleared before the promise finishes, so a caller reacting to the refusal may start another
    // conversion at once.
    checkingPaths_ = false;
    if (refusal) {
        tracker_.stopTracking(failureDescription(refusal));
        closeConversion();
        promise->setException(refusal);
        promise->finish();
        return;
    }
    beginConversionState();
    // The timer's handle is kept so the destructor can cancel a start that has not fired yet.
    startPause_ = clock_.schedule(
        startPauseSeconds, false, [this, promise, request] { startWork(promise, request); });
}

void VideoConverter::cancelConversion()
{
    // Outside a run, from the call to its end, the request is ignored; stopRequested_ is not set
    // here.
    if (!isConverting_ && !checkingPaths_)
        return;
    tracker_.requestCancellation();
}

void VideoConverter::subscribeToTracker()
{
    // The connections are kept so closeConversion can cut them; the tracker is reused across
    // conversions, and each later run would otherwise add a second connection.
    progressSubscription_ = connect(
        &tracker_, &EnhancedProgressTracker::progressChanged, this, &VideoConverter::relayProgress);
    statusSubscription_ = connect(&tracker_, &EnhancedProgressTracker::statusMessageChanged, this,
        &VideoConverter::setStatusMessage);
    // A subscription first delivers the current values.
    relayProgress(tracker_.progress());
    setStatusMessage(tracker_.statusMessage());
}

void VideoConverter::beginConversionState()
{
    setIsConverting(true);
    setProgress(0);
    setStatusMessage(QStringLiteral("Initializing conversion..."));
    // The caller's channel hears 0 directly, because setProgress alone does not reach it.
    if (progressPassthrough_)
        progressPassthrough_(0);
}

void VideoConverter::startWork(Promise promise, const VideoConversionRequest& request)
{
    // The tracker goes to the worker as a pointer; the converter owns it, and the destructor waits
    // for the worker before the tracker goes.
    EnhancedProgressTracker* tracker = &tracker_;
    QMetaObject::invokeMethod(
        queueContext_,
        [this, promise, request, tracker] {
            std::exception_ptr failure;
            try {
                runVideoConversion(request, *tracker);
            } catch (...) {
                failure = std::current_exception();
            }
            // Queued behind every tracker update the work made.
            QMetaObject::invokeMethod(
                this,
                [this, promise, failure, snapshot = request.pendingMetadata] {
                    conversionEnded(promise, failure, snapshot);
                },
                Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}

void VideoConverter::conversionEnded(
    Promise promise, std::exception_ptr failure, const PendingMetadataSnapshot& pendingMetadata)
{
    if (failure) {
        setStatusMessage(QStringLiteral("Conversion failed: ") + failureDescription(failure));
    } else {
        // On the GUI thread, where the editor rewrites entries: removed only
        // when still what this conversion wrote, so later edits survive.
        PendingMetadata::removeIfUnchanged(pendingMetadata);
    }
    // closeConversion runs before the promise is settled, so by the time the future finishes
    // isConverting_ is false and a new call is accepted.
    closeConversion();
    if (failure)
        promise->setException(failure);
    promise->finish();
}

void VideoConverter::closeConversion()
{
    disconnect(progressSubscription_);
    disconnect(statusSubscription_);
    tracker_.stopTracking();
    setIsConverting(false);
    setStatusMessage(QString());
}

void VideoConverter::relayProgress(double value)
{
    setProgress(value);
    if (progressPassthrough_)
        progressPassthrough_(value);
}

void VideoConverter::setProgress(double value)
{
    // Equal values emit nothing, so repeated tracker updates of the same figure cause no GUI work;
    // the comparison is exact.
    if (progress_ == value)
        return;
    progress_ = value;
    emit progressChanged(value);
}

void VideoConverter::setStatusMessage(const QString& text)
{
    if (statusMessage_ == text)
        return;
    statusMessage_ = text;
    emit statusMessageChanged(text);
}

void VideoConverter::setIsConverting(bool converting)
{
    if (isConverting_ == converting)
        return;
    isConverting_ = converting;
    emit isConvertingChanged(converting);
}

} // namespace ConversionEngine
