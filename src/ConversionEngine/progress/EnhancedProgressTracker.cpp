/*
 * Holds the observable state of a conversion run as Qt properties and drives it through
 * startTracking, updateProgress, completeTracking, stopTracking and requestCancellation. Each of
 * these first checks the calling thread; if it is not the tracker's own thread, the method queues
 * a call to itself there and returns, so every property change and signal happens on the tracker's
 * thread. startTracking starts two repeating clock timers, a heartbeat and a stall check, and
 * completeTracking schedules a one-shot stop. Metrics are changed by copying metrics_, changing
 * the copy and passing it to setMetrics. Every setter compares before it assigns, so signals fire
 * only on real changes.
 */
#include "ConversionEngine/progress/EnhancedProgressTracker.h"

#include <QMetaObject>
#include <QThread>

#include <algorithm>
#include <cmath>

namespace ConversionEngine
{

using platform::foundation::Clock;

namespace
{

// The initial status set by the constructor, and one of the texts the heartbeat may overwrite.
const QString kReady = QStringLiteral("Ready");
// The stop reason used by heartbeatTick after a cancellation request; stopTracking prefixes it
// with "❌ ".
const QString kCancelledByUser = QStringLiteral("Conversion cancelled by user");

// A progress value as a whole percentage, truncated toward zero.
QString percentText(double progress)
{
    // Truncates rather than rounds; for example, 0.4567 becomes 45.67 and then "45", and 0.999
    // gives "99".
    return QString::number(static_cast<long long>(std::trunc(progress * 100.0)));
}

} // namespace

EnhancedProgressTracker::EnhancedProgressTracker(Clock& clock, QObject* parent)
    : QObject(parent)
    , clock_(clock)
    , statusMessage_(kReady)
    , lastProgressUpdate_(clock.now())
{
}

EnhancedProgressTracker::~EnhancedProgressTracker() = default;

// The queued functor calls the same public method again on the tracker's thread, where this check
// returns false and the body runs.
template <typename Call> bool EnhancedProgressTracker::queuedFromOtherThread(Call&& call)
{
    if (QThread::currentThread() == thread())
        return false;
    QMetaObject::invokeMethod(this, std::forward<Call>(call), Qt::QueuedConnection);
    return true;
}

double EnhancedProgressTracker::elapsedTime() const
{
    return metrics_.elapsedTime(clock_.now());
}

std::optional<double> EnhancedProgressTracker::estimatedTimeRemaining() const
{
    return metrics_.estimatedTimeRemaining();
}

double EnhancedProgressTracker::phaseElapsedTime() const
{
    return metrics_.phaseElapsedTime(clock_.now());
}

// ---- Operations ------------------------------------------------------------------

void EnhancedProgressTracker::startTracking(
    ConversionPhase phase, std::function<void()> cancellationCallback)
{
    // The callback is captured by value, so it still exists when the queued call runs later.
    if (queuedFromOtherThread(
            [this, phase, cancellationCallback] { startTracking(phase, cancellationCallback); }))
        return;

    setIsActive(true);
    setCurrentPhase(phase);
    setProgress(0);
    lastProgressUpdate_ = clock_.now();
    lastProgressValue_ = 0;
    cancellationRequested_ = false;
    cancellationCallback_ = std::move(cancellationCallback);
    // The metrics are copied, changed and set back, so detailedMetricsChanged fires once with the
    // whole new value, and only if beginRun changed it.
    ConversionMetrics metrics = metrics_;
    metrics.beginRun();
    setMetrics(metrics);
    // A stop still pending from the previous run's completion must not end this run.
    delayedStop_.cancel();
    // Replacing the handles cancels the timers of a run that was never stopped.
    startHeartbeat();
    startProgressMonitoring();
    // The status is "Starting ", then the phase's raw value in lower case, then "...".
    setStatusMessage(
        QStringLiteral("Starting ") + rawValue(phase).toLower() + QStringLiteral("..."));
}

void EnhancedProgressTracker::updateProgress(
    double value, std::optional<QString> message, std::optional<ConversionPhase> phase)
{
    if (queuedFromOtherThread(
            [this, value, message, phase] { updateProgress(value, message, phase); }))
        return;

    // The value is checked against lastProgressValue_, not progress_; completeTracking sets
    // progress_ to 1 without touching lastProgressValue_.
    const double accepted = validatedProgress(value, lastProgressValue_);
    setProgress(accepted);
    lastProgressValue_ = accepted;
    // This runs even when validation holds the old value, for example a small step back. Any
    // update therefore restarts the stall timer that checkForStagnation measures.
    lastProgressUpdate_ = clock_.now();
    if (phase)
        setCurrentPhase(*phase);
    // An engaged message is used as is, even an empty one. Without a message, the default text
    // uses the phase just set, so a phase passed in the same call already picks the text.
    setStatusMessage(message ? *message : defaultStatusMessage(currentPhase_, accepted));
    ConversionMetrics metrics = metrics_;
    metrics.updateProgress(accepted, currentPhase_, clock_.now());
    setMetrics(metrics);
    // Each update turns the heartbeat on; the next tick flips it off again.
    setHeartbeatActive(true);
}

void EnhancedProgressTracker::completeTracking(const QString& message)
{
    if (queuedFromOtherThread([this, message] { completeTracking(message); }))
        return;

    // The repeating timers keep running until the delayed stop, but handleStagnation does nothing
    // once progress_ is 1.
    setProgress(1.0);
    setStatusMessage(message);
    setCurrentPhase(ConversionPhase::completed);
    ConversionMetrics metrics = metrics_;
    metrics.complete(clock_.now());
    setMetrics(metrics);
    // Views keep showing the completed state for a moment before the run ends.
    delayedStop_ = clock_.schedule(completionStopDelay, false, [this] { stopTracking(); });
}

void EnhancedProgressTracker::stopTracking(std::optional<QString> error)
{
    if (queuedFromOtherThread([this, error] { stopTracking(error); }))
        return;

    // The order does not matter for the timers: all three handles are cancelled before the
    // callback is dropped.
    setIsActive(false);
    setHeartbeatActive(false);
    heartbeatTimer_.cancel();
    progressTimer_.cancel();
    delayedStop_.cancel();
    // After any stop, cancellationRequested() reads true until the next startTracking clears it.
    cancellationRequested_ = true;
    cancellationCallback_ = nullptr;
    if (error) {
        setStatusMessage(QStringLiteral("❌ ") + *error);
        ConversionMetrics metrics = metrics_;
        metrics.fail(*error, clock_.now());
        setMetrics(metrics);
    }
}

void EnhancedProgressTracker::requestCancellation()
{
    if (queuedFromOtherThread([this] { requestCancellation(); }))
        return;

    // The run does not stop here. heartbeatTick sees the flag within one interval (0.25 s) and
    // stops with kCancelledByUser. While the tracker is inactive, the tick returns early and the
    // flag only stays set.
    cancellationRequested_ = true;
    setStatusMessage(QStringLiteral("⏹️ Cancellation requested..."));
    if (cancellationCallback_) {
        // The callback may start or stop tracking; call a copy.
        auto callback = cancellationCallback_;
        callback();
    }
}

// ---- Timers ------------------------------------------------------------------------

void EnhancedProgressTracker::startHeartbeat()
{
    // The heartbeat repeats every heartbeatInterval (0.25 s) and calls heartbeatTick each time.
    heartbeatTimer_ = clock_.schedule(heartbeatInterval, true, [this] { heartbeatTick(); });
}

void EnhancedProgressTracker::startProgressMonitoring()
{
    // The stall check repeats every progressUpdateInterval (0.1 s).
    progressTimer_
        = clock_.schedule(progressUpdateInterval, true, [this] { checkForStagnation(); });
}

void EnhancedProgressTracker::heartbeatTick()
{
    if (!isActive_)
        return;
    // The toggle happens before the cancellation check, so even the tick that stops the run flips
    // the heartbeat once. stopTracking then forces it to false.
    setHeartbeatActive(!heartbeatActive_);
    // This stop passes an error text, so a cancelled run is recorded in the metrics as failed.
    if (cancellationRequested_)
        stopTracking(kCancelledByUser);
    else
        updateHeartbeatStatus();
}

void EnhancedProgressTracker::updateHeartbeatStatus()
{
    // Fill an empty or idle status, and keep blinking the text this heartbeat
    // wrote itself; any other status text stays.
    if (!statusMessage_.isEmpty() && statusMessage_ != kReady && statusMessage_ != heartbeatStatus_)
        return;
    // The text is "●" or "○" from the state just toggled, then a space, the phase's raw value and
    // "...". The next tick's text still matches heartbeatStatus_, so the blinking continues until
    // other code writes a status.
    heartbeatStatus_ = (heartbeatActive_ ? QStringLiteral("●") : QStringLiteral("○"))
        + QStringLiteral(" ") + rawValue(currentPhase_) + QStringLiteral("...");
    setStatusMessage(heartbeatStatus_);
}

void EnhancedProgressTracker::checkForStagnation()
{
    if (!isActive_)
        return;
    const QDateTime now = clock_.now();
    // The stall must be strictly longer than 5 s. With the last update at t=0, the check at about
    // t=5.1 is the first to report. The metrics timing below is refreshed on every check, stalled
    // or not.
    if (secondsBetween(lastProgressUpdate_, now) > stagnationThreshold)
        handleStagnation();
    ConversionMetrics metrics = metrics_;
    metrics.updateTiming(now);
    setMetrics(metrics);
}

void EnhancedProgressTracker::handleStagnation()
{
    // A completed run is never reported as stalled.
    if (progress_ >= 1.0)
        return;
    // lastProgressUpdate_ stays put: every check during a stall counts again,
    // with the whole stall so far, until progress moves.
    const double stall = secondsBetween(lastProgressUpdate_, clock_.now());
    // The stall text replaces the status, and the heartbeat leaves it alone because it is not its
    // own text.
    setStatusMessage(stagnationMessage(stall));
    ConversionMetrics metrics = metrics_;
    metrics.reportStagnation(stall);
    setMetrics(metrics);
}

// ---- Texts and validation -------------------------------------------------------------

double EnhancedProgressTracker::validatedProgress(double value, double lastValue)
{
    // The value is clamped first, so 1.7 becomes 1.0. With lastValue 0.5: 0.45 is a step back
    // smaller than 0.1 and returns 0.5; 0.3 steps back by 0.2 and is accepted. With lastValue 0.5,
    // 0.5003 is rounded up to 0.501, and an equal value passes unchanged.
    const double v = std::clamp(value, 0.0, 1.0);
    if (v < lastValue && lastValue - v < ignoredRegression)
        return lastValue;
    // Small gains are raised to a full increment but capped at 1. For example, last 0.9995 and
    // value 0.9998 give min(1.0005, 1) = 1.0.
    if (v > lastValue && v - lastValue < minimumProgressIncrement)
        return std::min(lastValue + minimumProgressIncrement, 1.0);
    return v;
}

QString EnhancedProgressTracker::defaultStatusMessage(ConversionPhase phase, double progress)
{
    switch (phase) {
    case ConversionPhase::initializing:
        return QStringLiteral("Initializing conversion engine...");
    case ConversionPhase::loading:
        return QStringLiteral("Loading and analyzing media file...");
    case ConversionPhase::analyzing:
        return QStringLiteral("Analyzing media properties and format...");
    case ConversionPhase::configuring:
        return QStringLiteral("Configuring conversion settings...");
    case ConversionPhase::processingVideo:
        // The percentage is appended only in the streaming phases: processing, encoding,
        // finalizing and writing.
        return QStringLiteral("Processing video stream... (") + percentText(progress)
            + QStringLiteral("%)");
    case ConversionPhase::encodingFrames:
        return QStringLiteral("Encoding video frames... (") + percentText(progress)
            + QStringLiteral("%)");
    case ConversionPhase::processingAudio:
        return QStringLiteral("Processing audio stream... (") + percentText(progress)
            + QStringLiteral("%)");
    case ConversionPhase::finalizing:
        return QStringLiteral("Finalizing conversion... (") + percentText(progress)
            + QStringLiteral("%)");
    case ConversionPhase::writing:
        return QStringLiteral("Writing output file... (") + percentText(progress)
            + QStringLiteral("%)");
    case ConversionPhase::verifying:
        return QStringLiteral("Verifying output file integrity...");
    case ConversionPhase::completed:
        return QStringLiteral("✅ Conversion completed successfully!");
    }
    // This is reached only for a value outside the enumerators, and yields an empty status.
    return {};
}

QString EnhancedProgressTracker::stagnationMessage(double seconds)
{
    // The seconds are truncated before comparing. For example, 29.9 s gives 29, the "large file
    // section" text, and 30.0 s gives the "complex video segment" text.
    const auto s = static_cast<long long>(std::trunc(seconds));
    if (s < 10)
        return QStringLiteral("Processing... (analyzing complex media)");
    if (s < 30)
        return QStringLiteral("Processing... (handling large file section)");
    if (s < 60)
        return QStringLiteral("Processing... (encoding complex video segment)");
    return QStringLiteral("Processing... (working on challenging media section)");
}

// ---- Property setters ------------------------------------------------------------------

void EnhancedProgressTracker::setProgress(double value)
{
    // This is an exact double comparison, so any different value, however close, emits.
    if (progress_ == value)
        return;
    progress_ = value;
    emit progressChanged(progress_);
}

void EnhancedProgressTracker::setStatusMessage(const QString& text)
{
    if (statusMessage_ == text)
        return;
    statusMessage_ = text;
    emit statusMessageChanged(statusMessage_);
}

void EnhancedProgressTracker::setIsActive(bool active)
{
    if (isActive_ == active)
        return;
    isActive_ = active;
    emit isActiveChanged(isActive_);
}

void EnhancedProgressTracker::setCurrentPhase(ConversionPhase phase)
{
    if (currentPhase_ == phase)
        return;
    currentPhase_ = phase;
    emit currentPhaseChanged(currentPhase_);
}

void EnhancedProgressTracker::setHeartbeatActive(bool active)
{
    if (heartbeatActive_ == active)
        return;
    heartbeatActive_ = active;
    emit heartbeatActiveChanged(heartbeatActive_);
}

void EnhancedProgressTracker::setMetrics(const ConversionMetrics& metrics)
{
    // This relies on ConversionMetrics equality, so an unchanged copy from the metrics steps emits
    // nothing.
    if (metrics_ == metrics)
        return;
    metrics_ = metrics;
    emit detailedMetricsChanged(metrics_);
}

} // namespace ConversionEngine
