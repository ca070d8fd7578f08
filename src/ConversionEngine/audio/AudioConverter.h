#pragma once

#include "ConversionEngine/audio/StreamingBufferProcessor.h"
#include "ConversionEngine/progress/EnhancedProgressTracker.h"
#include "ConversionEngine/progress/MemoryManager.h"
#include "ConversionEngine/settings/AudioFormat.h"
#include "ConversionEngine/settings/AudioSettings.h"
#include "platform/foundation/Clock.h"

#include <QFuture>
#include <QObject>
#include <QString>
#include <QThreadPool>

#include <atomic>
#include <functional>
#include <memory>

namespace ConversionEngine
{

// Receives a conversion's progress, 0…1, on the GUI thread.
using ProgressChannel = std::function<void(double)>;

// The engine's audio pipeline: converts the first audio track of one file (an
// audio file or the sound of a video) into an AIFF, WAV, CAF or M4A output,
// optionally peak- or loudness-normalised on the way.
//
// Lives on the GUI thread. Each conversion runs on the converter's own worker
// thread ("mediaInputQueue"): reading, level analysis (the loudness analysis
// on a thread of the level pool) and writing; only tracker and progress
// updates come back to the GUI thread. One conversion at a time.
class AudioConverter : public QObject
{
    Q_OBJECT

public:
    static constexpr int streamingBufferSize = 4096;

    // `memoryManager` is not owned; a manager of the converter's own (a pool
    // of 50 buffers, 20 active) is made when none is given.
    explicit AudioConverter(MemoryManager* memoryManager = nullptr,
        platform::foundation::Clock& clock = platform::foundation::Clock::system(),
        QObject* parent = nullptr);
    // Stops a running conversion (its unfinished output is deleted) and waits
    // for the worker.
    ~AudioConverter() override;

    // Converts one file. Call on the GUI thread. The future finishes, on the
    // GUI thread, once the output is complete, or carries the error:
    // ConversionError, or platform::media::MediaException for errors passed on
    // untranslated. `progress` receives the tracker's progress while the
    // conversion runs. A call while another conversion runs fails at once with
    // conversionFailed("A conversion is already in progress").
    QFuture<void> extractAudio(const QString& inputPath, const QString& outputPath,
        AudioFormat outputFormat, const AudioSettings& settings, ProgressChannel progress = {});

    bool isConverting() const { return isConverting_; }
    EnhancedProgressTracker& progressTracker() { return *progressTracker_; }
    MemoryManager& memoryManager() { return *memoryManager_; }
    StreamingBufferProcessor& streamingProcessor() { return *streamingProcessor_; }

private:
    // Runs `call` on the GUI thread, after every call posted before it.
    void postToGuiThread(std::function<void()> call);

    platform::foundation::Clock& clock_;
    std::unique_ptr<MemoryManager> ownMemoryManager_;
    MemoryManager* memoryManager_;
    std::unique_ptr<StreamingBufferProcessor> streamingProcessor_;
    std::unique_ptr<EnhancedProgressTracker> progressTracker_;

    QThreadPool mediaInputQueue_;
    std::atomic<bool> stopRequested_ { false };
    bool isConverting_ = false;
};

} // namespace ConversionEngine
