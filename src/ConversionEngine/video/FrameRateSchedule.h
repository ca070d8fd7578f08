#pragma once

#include "ConversionEngine/video/FrameRateDecision.h"
#include "platform/media/MediaTime.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace ConversionEngine
{

// One frame to write: which decoded frame (numbered by push order from 0)
// and its output presentation time.
struct ScheduledFrame {
    int64_t sourceFrame = 0;
    platform::media::MediaTime time;

    bool operator==(const ScheduledFrame&) const = default;
};

// Decides, as decoded frames arrive in presentation order, which of them are
// written at which output times. No frame is blended; frames are repeated or
// left out.
//
// - keepSource: every frame at its own time.
// - downsampling (also for an equal rate): an output grid t0 + k·d from the
//   first frame's time t0; each grid point carries the latest decoded frame
//   whose time lies at or before it (1 ms tolerance), so frames are dropped
//   or, across gaps, repeated. Anchored at the first frame rather than at
//   time 0, the picture keeps its place beside the sound when a recording
//   does not start on a grid point (a transport stream whose sound starts a
//   few milliseconds before its picture).
// - upsampling: the first frame stands at its own time, the second starts a
//   grid t1 + k·d, and each grid point carries the latest frame at or before
//   it (1 ms tolerance). The last frame is repeated up to its end time.
//
// Grid times lie exact multiples of d from their anchor. No grid point is written at or after
// the asset's end, so a jump in the source's timestamps cannot make a run of
// repeats longer than the asset; when the asset's duration is unknown a
// single gap is filled for at most `maximumHoldSeconds`. A frame without a
// timestamp cannot be placed and is dropped, and so is a frame that would be
// written at or before the frame written last.
class FrameRateSchedule
{
public:
    static constexpr double toleranceSeconds = 0.001;
    static constexpr double maximumHoldSeconds = 60.0;
    // Grid points past this count are never written (2^40: centuries of video).
    static constexpr double lastGridPoint = 1099511627776.0;

    // `frameDuration` is the requested rate's (unused when keeping the source
    // rate; a grid mode without a valid positive one keeps the source rate).
    // `assetDuration` is invalid when unknown.
    FrameRateSchedule(FrameRateMode mode, platform::media::MediaTime frameDuration,
        platform::media::MediaTime assetDuration);

    // The next decoded frame; returns the frames to write now, in time order.
    std::vector<ScheduledFrame> push(
        platform::media::MediaTime presentationTime, platform::media::MediaTime duration);
    // The source ran dry: the frames still to write. Later pushes write nothing.
    std::vector<ScheduledFrame> finish();

    FrameRateMode mode() const { return mode_; }
    int64_t framesPushed() const { return framesPushed_; }
    // Frames written so far (what progress is counted in).
    int64_t framesScheduled() const { return framesScheduled_; }
    // The frame later output may still repeat: the caller keeps it until the
    // next push or finish.
    std::optional<int64_t> heldFrame() const;

private:
    struct Held {
        int64_t index;
        platform::media::MediaTime time;
        platform::media::MediaTime duration;
    };

    platform::media::MediaTime gridPoint(int64_t k) const;
    bool beforeAssetEnd(double seconds) const;
    // Writes the held frame at every grid point before `limitSeconds`.
    void fillGridBefore(double limitSeconds, std::vector<ScheduledFrame>& out);
    // Moves the grid to its first point at or after `limitSeconds`.
    void skipGridTo(double limitSeconds);
    void write(int64_t index, platform::media::MediaTime time, std::vector<ScheduledFrame>& out);

    FrameRateMode mode_;
    platform::media::MediaTime frameDuration_;
    double frameSeconds_ = 0;
    std::optional<double> assetEndSeconds_;
    platform::media::MediaTime gridOrigin_ = platform::media::MediaTime::zero();
    int64_t nextPoint_ = 0;
    bool gridStarted_ = false;
    std::optional<Held> held_;
    std::optional<platform::media::MediaTime> lastWritten_;
    int64_t framesPushed_ = 0;
    int64_t framesScheduled_ = 0;
    bool gridExhausted_ = false; // only absurd timestamps get there
    bool finished_ = false;
};

} // namespace ConversionEngine
