/*
 * Tests EnhancedProgressPublisher, which follows EnhancedProgressTracker instances registered
 * under an id with a weight. It exposes a weighted combined progress together with the trackers'
 * status, activity and heartbeat. All trackers run their timers on one shared TestClock, so
 * advancing it drives every heartbeat deterministically. Removing, clearing, replacing an id and
 * destroying a registered tracker must each stop the publisher from following that tracker.
 */
#include "ConversionEngine/progress/EnhancedProgressPublisher.h"

#include "ConversionEngine/progress/EnhancedProgressTracker.h"
#include "EngineTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

using namespace ConversionEngine;
using platform::foundation::TestClock;

namespace
{

class PublisherTest : public ::testing::Test
{
protected:
    // Creates trackers lazily up to the given index, all on the shared clock. unique_ptr keeps
    // each tracker at a fixed address while the vector grows, and the publisher holds plain
    // pointers to them.
    EnhancedProgressTracker& tracker(int index)
    {
        while (static_cast<int>(trackers.size()) <= index)
            trackers.push_back(std::make_unique<EnhancedProgressTracker>(clock));
        return *trackers[static_cast<size_t>(index)];
    }

    // Starts tracker `index` and brings it to `progress`.
    void drive(int index, double progress)
    {
        tracker(index).startTracking();
        tracker(index).updateProgress(progress);
    }

    // Members are destroyed in reverse order: the publisher first, then the trackers, then the
    // clock. This order means the clock outlives every tracker that uses it.
    TestClock clock;
    std::vector<std::unique_ptr<EnhancedProgressTracker>> trackers;
    EnhancedProgressPublisher publisher;
};

} // namespace

TEST_F(PublisherTest, StartsReady)
{
    EXPECT_EQ(publisher.combinedProgress(), 0.0);
    EXPECT_EQ(publisher.combinedStatus(), "Ready");
    EXPECT_FALSE(publisher.isActive());
    EXPECT_FALSE(publisher.heartbeatVisible());
}

TEST_F(PublisherTest, CombinesProgressByWeight)
{
    struct Case {
        const char* name;
        std::vector<std::pair<double, double>> trackers; // (weight, progress)
        double expected;
    };
    // The combined value is the sum of weight × progress divided by the sum of weights, clamped to
    // 0…1. For example, (1·0.5 + 3·0.1) / 4 = 0.2. A zero or negative weight sum gives 0. (2·1.0 −
    // 1·0.0) / 1 = 2 is clamped to 1, and (2·0.0 − 1·1.0) / 1 = −1 is clamped to 0.
    const Case cases[] = {
        { "one to three", { { 1, 0.5 }, { 3, 0.1 } }, 0.2 },
        { "single", { { 2, 0.7 } }, 0.7 },
        { "weights sum to zero", { { 1, 0.5 }, { -1, 0.9 } }, 0.0 },
        { "weights sum below zero", { { -2, 0.5 } }, 0.0 },
        { "negative weight pushes above one", { { 2, 1.0 }, { -1, 0.0 } }, 1.0 },
        { "negative weight pushes below zero", { { 2, 0.0 }, { -1, 1.0 } }, 0.0 },
    };
    for (const Case& c : cases) {
        // Trackers are reused by index from case to case; clearing the publisher and restarting
        // each tracker through drive keeps one case from leaking into the next.
        publisher.clearTrackers();
        for (size_t i = 0; i < c.trackers.size(); ++i) {
            drive(static_cast<int>(i), c.trackers[i].second);
            publisher.addTracker(
                &tracker(static_cast<int>(i)), QString::number(i), c.trackers[i].first);
        }
        EXPECT_DOUBLE_EQ(publisher.combinedProgress(), c.expected) << c.name;
    }
}

TEST_F(PublisherTest, FollowsTheTrackersAsTheyChange)
{
    drive(0, 0.0);
    drive(1, 0.0);
    publisher.addTracker(&tracker(0), "a", 1);
    publisher.addTracker(&tracker(1), "b", 3);

    tracker(0).updateProgress(0.5);
    tracker(1).updateProgress(0.1, QStringLiteral("B working"));
    // The combined value is (1·0.5 + 3·0.1) / 4 = 0.2, and the status follows the latest tracker
    // message.
    EXPECT_DOUBLE_EQ(publisher.combinedProgress(), 0.2);
    EXPECT_EQ(publisher.combinedStatus(), "B working");
    EXPECT_TRUE(publisher.heartbeatVisible());

    // One 0.25 s heartbeat tick flips the heartbeat off again.
    clock.advance(0.25);
    EXPECT_FALSE(publisher.heartbeatVisible());
}

TEST_F(PublisherTest, ActiveWhileAnyTrackerIsActive)
{
    for (int i = 0; i < 3; ++i)
        publisher.addTracker(&tracker(i), QString::number(i), 1);
    // No tracker has been started here, so none is active until one is.
    EXPECT_FALSE(publisher.isActive());
    tracker(1).startTracking();
    EXPECT_TRUE(publisher.isActive());
    tracker(1).stopTracking();
    EXPECT_FALSE(publisher.isActive());
}

TEST_F(PublisherTest, RemovedOrClearedTrackersNoLongerWriteTheCombinedValues)
{
    drive(0, 0.5);
    drive(1, 0.1);
    publisher.addTracker(&tracker(0), "a", 1);
    publisher.addTracker(&tracker(1), "b", 3);
    publisher.removeTracker("b");
    // Only tracker a remains, so the combined value is 1·0.5 / 1.
    EXPECT_DOUBLE_EQ(publisher.combinedProgress(), 0.5);

    tracker(1).updateProgress(0.9, QStringLiteral("from b"));
    // The clock advance lets the heartbeat timers run, and the removed tracker's message must
    // still not reach the combined status.
    clock.advance(0.25);
    EXPECT_NE(publisher.combinedStatus(), "from b");
    EXPECT_DOUBLE_EQ(publisher.combinedProgress(), 0.5);

    // Clearing restores the Ready defaults. Later changes to a former tracker, even after a timer
    // tick, leave those defaults in place.
    publisher.clearTrackers();
    EXPECT_EQ(publisher.combinedProgress(), 0.0);
    EXPECT_EQ(publisher.combinedStatus(), "Ready");
    EXPECT_FALSE(publisher.isActive());
    EXPECT_FALSE(publisher.heartbeatVisible());
    tracker(0).updateProgress(0.8, QStringLiteral("from a"));
    clock.advance(0.25);
    EXPECT_EQ(publisher.combinedStatus(), "Ready");
    EXPECT_FALSE(publisher.heartbeatVisible());
    EXPECT_EQ(publisher.combinedProgress(), 0.0);
}

TEST_F(PublisherTest, ReplacingAnIdStopsFollowingTheOldTracker)
{
    drive(0, 0.3);
    drive(1, 0.6);
    publisher.addTracker(&tracker(0), "job", 1);
    // Adding under an existing id replaces the entry, so only tracker 1 counts: the result is 0.6,
    // not the mean of 0.45.
    publisher.addTracker(&tracker(1), "job", 1);
    EXPECT_DOUBLE_EQ(publisher.combinedProgress(), 0.6);
    tracker(0).updateProgress(0.9, QStringLiteral("old"));
    EXPECT_NE(publisher.combinedStatus(), "old");
    EXPECT_DOUBLE_EQ(publisher.combinedProgress(), 0.6);
}

TEST_F(PublisherTest, ADestroyedTrackerIsDropped)
{
    drive(0, 0.2);
    drive(1, 0.8);
    publisher.addTracker(&tracker(0), "a", 1);
    publisher.addTracker(&tracker(1), "b", 1);
    // Destroys tracker 1 while it is still registered; the publisher must drop it and leave
    // tracker 0 as the only contributor.
    trackers[1].reset();
    EXPECT_DOUBLE_EQ(publisher.combinedProgress(), 0.2);
    tracker(0).updateProgress(0.4);
    EXPECT_DOUBLE_EQ(publisher.combinedProgress(), 0.4);
}
