#pragma once

#include "ConversionEngine/metadata/PendingMetadata.h"
#include "ConversionEngine/progress/EnhancedProgressTracker.h"
#include "ConversionEngine/settings/DeinterlacingSettings.h"
#include "ConversionEngine/settings/VideoConversionSettings.h"
#include "platform/foundation/Clock.h"

#include <QFuture>
#include <QObject>
#include <QPromise>
#include <QString>
#include <QThread>

#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace ConversionEngine
{

struct VideoConversionRequest;

// Progress channel: called on the GUI thread with values 0…1 (the converter's
// tracker's progress).
using ProgressChannel = std::function<void(double)>;

// The engine's entry point for converting one video file to MP4 or MOV.
//
// Lives on the GUI thread; `convertVideo` is called there and returns at
// once. All file work (the checks of the input and the output folder,
// probing, reading, encoding, writing) runs on the converter's own worker
// thread "crfProcessingQueue"; only tracker and progress updates come back
// to the GUI thread, queued. One conversion at a time: a call while one
// runs (or is still being checked) is refused without touching it.
//
// While converting, the process-wide "memoryPressureDetected" notification
// asks the converter's tracker to cancel; the conversion itself goes on.
class VideoConverter : public QObject
{
    Q_OBJECT
    Q_PROPERTY(double progress READ progress NOTIFY progressChanged)
    Q_PROPERTY(QString statusMessage READ statusMessage NOTIFY statusMessageChanged)
    Q_PROPERTY(bool isConverting READ isConverting NOTIFY isConvertingChanged)

public:
    explicit VideoConverter(
        platform::foundation::Clock& clock = platform::foundation::Clock::system(),
        QObject* parent = nullptr);
    // Stops a running conversion's file work at its next frame (its output is
    // deleted) and waits for it; the future is then cancelled.
    ~VideoConverter() override;

    // Converts `inputPath` into a new file at `outputPath` (a file already
    // there is replaced; the output may not be the input itself). The future
    // finishes on success, or carries the thrown exception: a ConversionError,
    // or a platform::media::MediaException when the input cannot be opened
    // as media at all. On failure no output is left at `outputPath`.
    // With `deinterlacing` asking for it, the pictures are deinterlaced with
    // YADIF (one frame per frame) before scaling; without, written as decoded.
    QFuture<void> convertVideo(const QString& inputPath, const QString& outputPath,
        const VideoConversionSettings& settings, std::optional<DeinterlacingSettings> deinterlacing,
        ProgressChannel progress = {});

    // While converting: asks the tracker to cancel (the conversion goes on).
    void cancelConversion();

    EnhancedProgressTracker& progressTracker() { return tracker_; }
    double progress() const { return progress_; }
    QString statusMessage() const { return statusMessage_; }
    bool isConverting() const { return isConverting_; }

signals:
    void progressChanged(double progress);
    void statusMessageChanged(const QString& statusMessage);
    void isConvertingChanged(bool isConverting);

private:
    using Promise = std::shared_ptr<QPromise<void>>;

    static QFuture<void> failedFuture(std::exception_ptr error);
    void subscribeToTracker();
    // On the worker: the input, the output folder, and that they differ.
    static void checkPaths(const QString& inputPath, const QString& outputPath);
    void pathsChecked(
        Promise promise, std::exception_ptr refusal, const VideoConversionRequest& request);
    void beginConversionState();
    void startWork(Promise promise, const VideoConversionRequest& request);
    void conversionEnded(Promise promise, std::exception_ptr failure,
        const PendingMetadataSnapshot& pendingMetadata);
    void closeConversion();
    void relayProgress(double value);
    void setProgress(double value);
    void setStatusMessage(const QString& text);
    void setIsConverting(bool converting);

    platform::foundation::Clock& clock_;
    double progress_ = 0;
    QString statusMessage_;
    bool isConverting_ = false;
    // From the call until the checks have answered, before isConverting.
    bool checkingPaths_ = false;
    ProgressChannel progressPassthrough_;
    EnhancedProgressTracker tracker_;
    QMetaObject::Connection progressSubscription_;
    QMetaObject::Connection statusSubscription_;
    platform::foundation::TimerHandle startPause_;
    // The serial queue of the file work; `queueContext_` lives on it.
    QThread queue_;
    QObject* queueContext_ = nullptr;
    std::atomic<bool> stopRequested_ { false };
};

} // namespace ConversionEngine
