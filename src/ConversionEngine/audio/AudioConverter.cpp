/*
 * Keeps the converter on the GUI thread and runs each extraction on a one-thread pool:
 * extractAudio hands the request to an AudioExtraction there, the extraction's tracker calls come
 * back as queued calls, and a last queued call finishes the future. isConverting_ is only touched
 * on the GUI thread; stopRequested_ is the flag shared with the worker.
 */
#include "ConversionEngine/audio/AudioConverter.h"

#include "ConversionEngine/audio/AudioExtraction.h"
#include "ConversionEngine/errors/ConversionError.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/NotificationHub.h"

#include <QMetaObject>
#include <QPromise>
#include <QThread>

namespace ConversionEngine
{

using platform::foundation::Console;
using platform::foundation::NotificationHub;

namespace
{
const QString kWorkerName = QStringLiteral("mediaInputQueue");
}

AudioConverter::AudioConverter(
    MemoryManager* memoryManager, platform::foundation::Clock& clock, QObject* parent)
    : QObject(parent)
    , clock_(clock)
{
    // ownMemoryManager_ keeps the made manager alive; memoryManager_ points at whichever one is
    // used.
    if (!memoryManager) {
        MemoryManager::Environment environment;
        environment.clock = &clock;
        ownMemoryManager_ = std::make_unique<MemoryManager>(50, 20, std::move(environment));
        memoryManager = ownMemoryManager_.get();
    }
    memoryManager_ = memoryManager;
    streamingProcessor_
        = std::make_unique<StreamingBufferProcessor>(*memoryManager_, streamingBufferSize, clock);
    progressTracker_ = std::make_unique<EnhancedProgressTracker>(clock);

    // One worker: conversions run one after another, like a serial queue.
    mediaInputQueue_.setObjectName(kWorkerName);
    mediaInputQueue_.setMaxThreadCount(1);

    // Memory pressure triggers cleanup of whichever manager is in use, run on this object's
    // thread.
    connect(&NotificationHub::instance(), &NotificationHub::memoryPressureDetected, this,
        [this] { memoryManager_->cleanup(); });
}

AudioConverter::~AudioConverter()
{
    // The flag is set before waiting, so a running extraction sees it and ends instead of keeping
    // the destructor blocked.
    stopRequested_ = true;
    mediaInputQueue_.waitForDone();
}

void AudioConverter::postToGuiThread(std::function<void()> call)
{
    // A queued call on this object: Qt runs it from the GUI thread's event loop, in posting order.
    QMetaObject::invokeMethod(this, std::move(call), Qt::QueuedConnection);
}

QFuture<void> AudioConverter::extractAudio(const QString& inputPath, const QString& outputPath,
    AudioFormat outputFormat, const AudioSettings& settings, ProgressChannel progress)
{
    auto promise = std::make_shared<QPromise<void>>();
    QFuture<void> future = promise->future();
    promise->start();
    if (isConverting_) {
        // Both runs would drive the one tracker, and the caller's promise of
        // one file at a time has been broken: refuse rather than interleave.
        promise->setException(std::make_exception_ptr(ConversionError::conversionFailed(
            QStringLiteral("A conversion is already in progress"))));
        promise->finish();
        return future;
    }
    isConverting_ = true;

    progressTracker_->startTracking(ConversionPhase::initializing,
        [] { Console::line(QStringLiteral("⚠️ Audio conversion cancellation requested")); });
    // relay stays an empty connection when no callback is given; disconnecting it later then does
    // nothing.
    QMetaObject::Connection relay;
    if (progress) {
        relay = connect(progressTracker_.get(), &EnhancedProgressTracker::progressChanged, this,
            [progress](double value) { progress(value); });
        // The caller receives the current value at once, before any update arrives.
        progress(progressTracker_->progress());
    }

    AudioExtractionRequest request { inputPath, outputPath, outputFormat, settings };
    mediaInputQueue_.start([this, request = std::move(request), promise, relay] {
        QThread::currentThread()->setObjectName(kWorkerName);
        std::exception_ptr failure;
        try {
            // Each tracker update from the extraction is wrapped and posted, so the tracker is
            // only touched on the GUI thread.
            TrackerUpdates tracker([this](TrackerUpdates::Call call) {
                postToGuiThread([this, call = std::move(call)] { call(*progressTracker_); });
            });
            AudioExtraction extraction(request, std::move(tracker), clock_, stopRequested_);
            extraction.run();
        } catch (...) {
            failure = std::current_exception();
        }
        // Runs after every tracker call the conversion posted, so the caller
        // has seen the last progress value when the future finishes.
        postToGuiThread([this, promise, relay, failure] {
            disconnect(relay);
            progressTracker_->stopTracking();
            isConverting_ = false;
            if (failure)
                promise->setException(failure);
            promise->finish();
        });
    });
    return future;
}

} // namespace ConversionEngine
