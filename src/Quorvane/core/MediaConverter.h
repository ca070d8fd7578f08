#pragma once

#include "ConversionEngine/progress/EnhancedProgressTracker.h"
#include "ConversionEngine/progress/MemoryManager.h"
#include "ConversionEngine/settings/DeinterlacingSettings.h"
#include "Quorvane/core/BatchEngine.h"
#include "Quorvane/core/BatchProgressManager.h"
#include "Quorvane/core/ConversionSettings.h"
#include "platform/foundation/Clock.h"

#include <QFuture>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace Quorvane
{

// The per-file deinterlacing choice, by input path.
using DeinterlacingMap = QHash<QString, ConversionEngine::DeinterlacingSettings>;
// Receives the message of the failure that ends a batch.
using ConversionErrorCallback = std::function<void(const QString& message)>;

// The batch converter: turns the main window's choices into engine calls, one
// file after another. For each file it names the output, applies the
// overwrite rules, converts through the audio or video engine, relays the
// file's progress to its tracker and the bookkeeping, and puts the output in
// place. The first failure ends the batch; Stop takes effect before the next
// file (before this one while its placement is still being planned); a
// paused bookkeeping holds the batch before its next file.
//
// A GUI-thread object. A batch is a chain of continuations on the GUI thread:
// each file's placement (overwrite rules, the journal's record) and the
// putting in place of its output run on the file thread (FileThread.h), its
// engine work on its converter's worker, and the batch goes on when each
// step's future finishes. The inputs' sizes for the bookkeeping are read
// on the file thread too, once per batch. Nothing here blocks, waits on the
// disk or spins an event loop.
class MediaConverter : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isConverting READ isConverting NOTIFY isConvertingChanged)
    Q_PROPERTY(double progress READ progress NOTIFY progressChanged)
    Q_PROPERTY(QString progressMessage READ progressMessage NOTIFY progressMessageChanged)
    Q_PROPERTY(bool isBatchRunning READ isBatchRunning NOTIFY isBatchRunningChanged)
    Q_PROPERTY(bool showAdvancedProgress READ showAdvancedProgress WRITE setShowAdvancedProgress
            NOTIFY showAdvancedProgressChanged)
    Q_PROPERTY(bool showEnhancedProgress READ showEnhancedProgress WRITE setShowEnhancedProgress
            NOTIFY showEnhancedProgressChanged)
    Q_PROPERTY(ConversionEngine::EnhancedProgressTracker* enhancedProgressTracker READ
            enhancedProgressTracker CONSTANT)
    Q_PROPERTY(
        Quorvane::BatchProgressManager* batchProgressManager READ batchProgressManager CONSTANT)

public:
    static constexpr int bufferPoolSize = 50;
    static constexpr int activeBuffers = 20;

    // Makes the engine a batch converts through, given the converter's memory manager.
    using EngineFactory
        = std::function<std::unique_ptr<BatchEngine>(ConversionEngine::MemoryManager&)>;

    // Converts through the engine's audio and video converters.
    explicit MediaConverter(
        platform::foundation::Clock& clock = platform::foundation::Clock::system(),
        QObject* parent = nullptr);
    // Converts through `makeEngine`'s engine; the tracker, the bookkeeping and
    // the memory manager run on `clock`.
    explicit MediaConverter(EngineFactory makeEngine,
        platform::foundation::Clock& clock = platform::foundation::Clock::system(),
        QObject* parent = nullptr);
    ~MediaConverter() override;

    // Mirrors the tracker's isActive (delivered queued); true from the start
    // of a batch, false at its end and at once on Stop.
    bool isConverting() const { return isConverting_; }
    // Mirrors the tracker's progress: (index + that file's fraction) / count.
    double progress() const { return progress_; }
    // Mirrors the tracker's status text; "Ready" at first.
    QString progressMessage() const { return progressMessage_; }
    // True from convertFiles until its batch has really ended (after Stop the
    // running file still finishes). A second batch is refused meanwhile.
    bool isBatchRunning() const { return run_ != nullptr; }
    // The input being converted, or about to be, while a batch runs; empty
    // otherwise. After Stop it is the file the batch still finishes.
    QString currentFile() const;
    bool showAdvancedProgress() const { return showAdvancedProgress_; }
    void setShowAdvancedProgress(bool show);
    bool showEnhancedProgress() const { return showEnhancedProgress_; }
    void setShowEnhancedProgress(bool show);

    ConversionEngine::EnhancedProgressTracker* enhancedProgressTracker() const
    {
        return tracker_.get();
    }
    BatchProgressManager* batchProgressManager() const { return batchProgressManager_.get(); }
    ConversionEngine::MemoryManager& memoryManager() const { return *memoryManager_; }

    // Runs one batch: `files` in order, each into `outputDirectory` (or its
    // own folder with `useSourceDirectory`). The future finishes when the
    // batch has ended: every file done, the first failure (whose message goes
    // to `onError` just before), or Stop seen before a file. While a batch
    // runs, another call is refused: `onError` gets the reason and the
    // returned future is already finished.
    QFuture<void> convertFiles(const QStringList& files, const ConversionSettings& settings,
        const FileOptions& fileOptions, const QString& outputDirectory,
        const DeinterlacingMap& deinterlacingSettings, const AudioLevelTarget& levelTarget,
        bool useSourceDirectory, ConversionErrorCallback onError);

    // Stop: asks the tracker to cancel and shows the idle state at once. The
    // file being converted runs to its end; the batch stops before the next.
    void cancelConversion();

    // The text a refused second batch reports.
    static QString batchAlreadyRunningMessage();

signals:
    void isConvertingChanged(bool isConverting);
    void progressChanged(double progress);
    void progressMessageChanged(const QString& progressMessage);
    void isBatchRunningChanged(bool isBatchRunning);
    void showAdvancedProgressChanged(bool showAdvancedProgress);
    void showEnhancedProgressChanged(bool showEnhancedProgress);

private:
    struct Run;
    struct FileStep;

    void startFile();
    void convertFile(const ProgressChannel& channel,
        const std::optional<ConversionEngine::DeinterlacingSettings>& engineDeinterlacing);
    // Ends the batch before the current file, whose plan came after Stop.
    void stopBeforeFile();
    void fileFinished(const QFuture<void>& future);
    void succeedFile(std::optional<int64_t> outputSize);
    void failFile(std::exception_ptr error, bool audioStep);
    void completeBatch();
    void endRun();
    // Goes on with a batch held before a file (resumed, or stopped meanwhile).
    void releaseHold();
    void relayProgress(int index, const QString& inputPath, double fileProgress);

    void setIsConverting(bool value);
    void setProgress(double value);
    void setProgressMessage(const QString& value);

    bool isConverting_ = false;
    double progress_ = 0;
    QString progressMessage_;
    bool showAdvancedProgress_ = false;
    bool showEnhancedProgress_ = false;

    // Declared in the order they depend on each other; the engine goes first.
    std::unique_ptr<ConversionEngine::MemoryManager> memoryManager_;
    std::unique_ptr<ConversionEngine::EnhancedProgressTracker> tracker_;
    std::unique_ptr<BatchProgressManager> batchProgressManager_;
    std::unique_ptr<BatchEngine> engine_;
    std::unique_ptr<Run> run_;
    // The batch whose records the bookkeeping holds (its generation).
    quint64 bookkeptGeneration_ = 0;
};

} // namespace Quorvane
