/*
 * Checks that EnhancedProgressView and ProgressIndicatorView follow an EnhancedProgressTracker on
 * a TestClock. The tests cover the idle state, the progress fill, phase text and colour, the live
 * heartbeat, the details toggle and cancellation. The heartbeat and the track's shimmer are on
 * right after an update and off once the clock advances 0.25 s. Cancelling first shows a request,
 * and the final cancelled status appears only after the clock moves on.
 */
#include "ConversionEngine/progress/EnhancedProgressTracker.h"
#include "Quorvane/progress/EnhancedProgressView.h"
#include "Quorvane/progress/HeartbeatDot.h"
#include "Quorvane/progress/MetricView.h"
#include "Quorvane/progress/ProgressColors.h"
#include "Quorvane/progress/ProgressIndicatorView.h"
#include "Quorvane/progress/ProgressTrack.h"
#include "platform/foundation/Clock.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace Quorvane;
using ConversionEngine::ConversionPhase;
using ConversionEngine::EnhancedProgressTracker;

TEST(EnhancedProgressView, AnIdleTrackerShowsReadyAndNoLiveParts)
{
    platform::foundation::TestClock clock;
    EnhancedProgressTracker tracker(clock);
    EnhancedProgressView view(tracker);
    view.show();
    EXPECT_EQ(view.statusLabel()->text(), QStringLiteral("Ready"));
    EXPECT_EQ(view.percentLabel()->text(), QStringLiteral("0%"));
    // Idle, the track has no fill and the phase reads Initializing.
    EXPECT_EQ(view.track()->fillWidth(), 0);
    EXPECT_EQ(view.phaseLabel()->text(), QStringLiteral("Initializing"));
    EXPECT_FALSE(view.etaLabel()->isVisible());
    EXPECT_FALSE(view.liveBadge()->isVisible());
    EXPECT_FALSE(view.cancelButton()->isVisible());
    EXPECT_FALSE(view.metricsPanel()->isVisible());

    EXPECT_EQ(view.detailsButton()->text(), QStringLiteral("Show Details"));
    // The details button toggles the metrics panel and switches both its text and its symbol
    // property.
    view.detailsButton()->click();
    EXPECT_TRUE(view.metricsPanel()->isVisible());
    EXPECT_EQ(view.detailsButton()->text(), QStringLiteral("Hide Details"));
    EXPECT_EQ(view.detailsButton()->property("symbol").toString(), QStringLiteral("chevron.up"));
    QStringList values;
    for (MetricCard* card : view.metricCards())
        values.append(card->value());
    // Before tracking starts, all four metric cards show zero values.
    EXPECT_EQ(values, (QStringList { "0s", "0", "0", "0s" }));
    view.detailsButton()->click();
    EXPECT_FALSE(view.metricsPanel()->isVisible());
    EXPECT_EQ(view.detailsButton()->property("symbol").toString(), QStringLiteral("chevron.down"));
}

TEST(EnhancedProgressView, TrackingShowsProgressPhaseHeartbeatAndCancels)
{
    platform::foundation::TestClock clock;
    EnhancedProgressTracker tracker(clock);
    EnhancedProgressView view(tracker);
    view.resize(400, 300);
    view.show();
    tracker.startTracking();
    tracker.updateProgress(0.5, QStringLiteral("Halfway"), ConversionPhase::processingAudio);
    EXPECT_EQ(view.percentLabel()->text(), QStringLiteral("50%"));
    // The fill measures against the track's own width.
    EXPECT_DOUBLE_EQ(view.track()->fillWidth(), view.track()->width() * 0.5);
    EXPECT_EQ(view.phaseLabel()->text(), QStringLiteral("Processing Audio"));
    // Each phase has its own colour: green for processing audio, indigo for writing.
    EXPECT_EQ(ProgressColors::forPhase(ConversionPhase::processingAudio), ProgressColors::green());
    EXPECT_EQ(ProgressColors::forPhase(ConversionPhase::writing), ProgressColors::indigo());
    EXPECT_TRUE(view.liveBadge()->isVisible());
    EXPECT_TRUE(view.liveDot()->beating());
    EXPECT_TRUE(view.track()->shimmer());
    // A quarter second with no update stops the heartbeat and the shimmer.
    clock.advance(0.25);
    EXPECT_FALSE(view.liveDot()->beating());
    EXPECT_FALSE(view.track()->shimmer());

    tracker.updateProgress(1.0);
    // At 1.0 the fill covers the whole track width.
    EXPECT_DOUBLE_EQ(view.track()->fillWidth(), view.track()->width());

    view.cancelButton()->click();
    EXPECT_EQ(view.statusLabel()->text(), QStringLiteral("⏹️ Cancellation requested..."));
    clock.advance(0.25);
    // The status passes from requested to cancelled only after the clock moves on, and the live
    // badge and cancel button then hide.
    EXPECT_EQ(view.statusLabel()->text(), QStringLiteral("❌ Conversion cancelled by user"));
    EXPECT_FALSE(view.liveBadge()->isVisible());
    EXPECT_FALSE(view.cancelButton()->isVisible());
}

TEST(ProgressIndicatorView, IdleCompactAndFullForms)
{
    platform::foundation::TestClock clock;
    EnhancedProgressTracker tracker(clock);
    // The second argument picks the compact form, which shows its bar and percent even when idle.
    ProgressIndicatorView compact(tracker, true);
    ProgressIndicatorView full(tracker, false);
    compact.show();
    full.show();
    EXPECT_FALSE(compact.dot()->isVisible());
    EXPECT_EQ(compact.percentLabel()->text(), QStringLiteral("0%"));
    EXPECT_TRUE(compact.bar()->isVisible());
    EXPECT_EQ(full.statusLabel()->text(), QStringLiteral("Ready"));
    EXPECT_FALSE(full.dot()->isVisible());
    // The full form hides its dot and percent until tracking starts.
    EXPECT_FALSE(full.percentLabel()->isVisible());

    tracker.startTracking();
    tracker.updateProgress(0.999);
    EXPECT_TRUE(compact.dot()->isVisible());
    EXPECT_TRUE(full.percentLabel()->isVisible());
    // 0.999 shows as 99%, not rounded up to a full 100%.
    EXPECT_EQ(full.percentLabel()->text(), QStringLiteral("99%"));
}
