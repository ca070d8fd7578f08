#pragma once

#include "ConversionEngine/progress/ConversionMetrics.h"
#include "ConversionEngine/progress/ConversionPhase.h"
#include "platform/foundation/Clock.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace ConversionEngine
{

// The observable progress of one conversion run (or of a whole batch).
//
// Lives on the GUI thread: its properties change and its signals fire there,
// and its timers run there. The mutating calls may be made from any thread;
// from another thread they are queued to the tracker's thread and run in the
// order they were made. Read the properties on the tracker's thread only.
//
// While active it toggles `heartbeatActive` every 0.25 s, checks every 0.1 s
// whether progress has stalled for more than 5 s (and then shows a reassuring
// status text), and turns a cancellation request into a stop at its next
// heartbeat.
class EnhancedProgressTracker : public QObject
{
    Q_OBJECT
    Q_PROPERTY(double progress READ progress NOTIFY progressChanged)
    Q_PROPERTY(QString statusMessage READ statusMessage NOTIFY statusMessageChanged)
    Q_PROPERTY(bool isActive READ isActive NOTIFY isActiveChanged)
    Q_PROPERTY(
        ConversionEngine::ConversionPhase currentPhase READ currentPhase NOTIFY currentPhaseChanged)
    Q_PROPERTY(bool heartbeatActive READ heartbeatActive NOTIFY heartbeatActiveChanged)
    Q_PROPERTY(ConversionEngine::ConversionMetrics detailedMetrics READ detailedMetrics NOTIFY
            detailedMetricsChanged)

public:
    static constexpr double stagnationThreshold = 5.0; // seconds without progress
    static constexpr double heartbeatInterval = 0.25; // seconds
    static constexpr double progressUpdateInterval = 0.1; // seconds between stall checks
    static constexpr double minimumProgressIncrement = 0.001;
    static constexpr double completionStopDelay = 1.0; // seconds from complete to stop
    static constexpr double ignoredRegression = 0.1; // smaller steps back are noise

    explicit EnhancedProgressTracker(
        platform::foundation::Clock& clock = platform::foundation::Clock::system(),
        QObject* parent = nullptr);
    ~EnhancedProgressTracker() override;

    double progress() const { return progress_; }
    QString statusMessage() const { return statusMessage_; }
    bool isActive() const { return isActive_; }
    ConversionPhase currentPhase() const { return currentPhase_; }
    bool heartbeatActive() const { return heartbeatActive_; }
    ConversionMetrics detailedMetrics() const { return metrics_; }
    bool cancellationRequested() const { return cancellationRequested_; }

    // The metrics' time figures as of this tracker's clock.
    double elapsedTime() const;
    std::optional<double> estimatedTimeRemaining() const;
    double phaseElapsedTime() const;

    // Starts a run: active, progress 0, timers running. The callback (if any)
    // replaces the previous one and is called by requestCancellation. Metrics
    // carry over from earlier runs.
    void startTracking(ConversionPhase phase = ConversionPhase::initializing,
        std::function<void()> cancellationCallback = {});
    // Accepts a progress value (validated, see validatedProgress), with an
    // optional status text (an empty one too) and phase.
    void updateProgress(double value, std::optional<QString> message = std::nullopt,
        std::optional<ConversionPhase> phase = std::nullopt);
    // Progress 1 and phase completed at once; the tracker stops a second later.
    void completeTracking(const QString& message);
    // Stops at once. With an error text the run is recorded as failed and the
    // status reads "❌ " + error; without one status and metrics stay.
    void stopTracking(std::optional<QString> error = std::nullopt);
    // Shows the request, calls the cancellation callback, and stops the run at
    // the next heartbeat.
    void requestCancellation();

    // What a progress value becomes given the last accepted one.
    static double validatedProgress(double value, double lastValue);
    // The status text of a phase at a progress value.
    static QString defaultStatusMessage(ConversionPhase phase, double progress);
    // The reassuring text for a stall of `seconds`.
    static QString stagnationMessage(double seconds);

signals:
    void progressChanged(double progress);
    void statusMessageChanged(const QString& statusMessage);
    void isActiveChanged(bool isActive);
    void currentPhaseChanged(ConversionEngine::ConversionPhase currentPhase);
    void heartbeatActiveChanged(bool heartbeatActive);
    void detailedMetricsChanged(const ConversionEngine::ConversionMetrics& detailedMetrics);

private:
    // Queues `call` to the tracker's thread when invoked from another thread;
    // returns true when it did.
    template <typename Call> bool queuedFromOtherThread(Call&& call);

    void startHeartbeat();
    void startProgressMonitoring();
    void heartbeatTick();
    void checkForStagnation();
    void handleStagnation();
    void updateHeartbeatStatus();

    void setProgress(double value);
    void setStatusMessage(const QString& text);
    void setIsActive(bool active);
    void setCurrentPhase(ConversionPhase phase);
    void setHeartbeatActive(bool active);
    void setMetrics(const ConversionMetrics& metrics);

    platform::foundation::Clock& clock_;

    double progress_ = 0;
    QString statusMessage_;
    bool isActive_ = false;
    ConversionPhase currentPhase_ = ConversionPhase::initializing;
    bool heartbeatActive_ = false;
    ConversionMetrics metrics_;

    platform::foundation::TimerHandle heartbeatTimer_;
    platform::foundation::TimerHandle progressTimer_;
    platform::foundation::TimerHandle delayedStop_;
    QDateTime lastProgressUpdate_;
    double lastProgressValue_ = 0;
    bool cancellationRequested_ = false;
    QString heartbeatStatus_; // the last status text the heartbeat wrote
    std::function<void()> cancellationCallback_;
};

} // namespace ConversionEngine
