/*
 * Turns decoded frames into output frames at a requested rate by repeating or leaving out frames
 * on a time grid, never blending them. Each push holds the arriving frame, but first writes the
 * frame held before it at every grid point lying before the new frame's time. finish writes the
 * last held frame up to its own end. write is the only place output is added, and it updates
 * lastWritten_ and the scheduled count. skipGridTo moves nextPoint_ past gaps that are left empty,
 * and once finish has run nothing more is produced.
 */
#include "ConversionEngine/video/FrameRateSchedule.h"

#include <algorithm>
#include <cmath>

namespace ConversionEngine
{

using platform::media::MediaTime;

FrameRateSchedule::FrameRateSchedule(
    FrameRateMode mode, MediaTime frameDuration, MediaTime assetDuration)
    : mode_(mode)
    , frameDuration_(frameDuration)
{
    const double frameSeconds = frameDuration.seconds();
    // A grid mode whose frame duration is zero, negative or NaN falls back to keepSource; `!(x >
    // 0)` is used so that NaN also fails.
    if (mode_ != FrameRateMode::keepSource && !(frameSeconds > 0))
        mode_ = FrameRateMode::keepSource;
    frameSeconds_ = frameSeconds;
    const double assetSeconds = assetDuration.seconds();
    // An unknown, infinite or non-positive asset duration leaves the end unset. That lifts the
    // bound in beforeAssetEnd and brings in the maximumRun cap instead.
    if (std::isfinite(assetSeconds) && assetSeconds > 0)
        assetEndSeconds_ = assetSeconds;
}

std::optional<int64_t> FrameRateSchedule::heldFrame() const
{
    if (!held_)
        return std::nullopt;
    return held_->index;
}

MediaTime FrameRateSchedule::gridPoint(int64_t k) const
{
    // Each point is computed from the origin in MediaTime rather than by adding doubles, so points
    // never drift. For example, origin 1 s with d = 1/25 s puts point 3 at 1.12 s.
    return gridOrigin_ + frameDuration_ * k;
}

bool FrameRateSchedule::beforeAssetEnd(double seconds) const
{
    // With an end of 10 s, a point at 9.9995 s is refused, since it lies within the 1 ms tolerance
    // of the end.
    return !assetEndSeconds_ || seconds < *assetEndSeconds_ - toleranceSeconds;
}

void FrameRateSchedule::write(int64_t index, MediaTime time, std::vector<ScheduledFrame>& out)
{
    out.push_back({ index, time });
    lastWritten_ = time;
    ++framesScheduled_;
}

void FrameRateSchedule::skipGridTo(double limitSeconds)
{
    // The floating division can come out one point off either way. For example, 1.0 ÷ 0.04 may
    // ceil to 26 even though point 25 lies exactly at 1.0 s, which the correction below steps back
    // from.
    const double steps = std::ceil((limitSeconds - gridOrigin_.seconds()) / frameSeconds_);
    // A NaN or a count at or beyond 2^40 stops the grid for good, because fillGridBefore tests
    // gridExhausted_ before every point.
    if (!(steps < lastGridPoint)) {
        gridExhausted_ = true;
        return;
    }
    // nextPoint_ never moves backwards, and a limit before the origin clamps to point 0.
    int64_t point = std::max(nextPoint_, static_cast<int64_t>(std::max(steps, 0.0)));
    // The division may land one point off either way.
    if (point > nextPoint_ && gridPoint(point - 1).seconds() >= limitSeconds)
        --point;
    if (gridPoint(point).seconds() < limitSeconds)
        ++point;
    nextPoint_ = point;
}

void FrameRateSchedule::fillGridBefore(double limitSeconds, std::vector<ScheduledFrame>& out)
{
    // Without a known end, one gap gets at most this many repeats.
    const auto maximumRun = static_cast<int64_t>(std::ceil(maximumHoldSeconds / frameSeconds_));
    int64_t run = 0;
    while (!gridExhausted_ && nextPoint_ < lastGridPoint) {
        const MediaTime point = gridPoint(nextPoint_);
        const double seconds = point.seconds();
        // Stops at the first point not before the limit or too near the asset end, and leaves
        // nextPoint_ there for the next call.
        if (!(seconds < limitSeconds) || !beforeAssetEnd(seconds))
            return;
        // With no held frame, or with the cap reached while the end is unknown, the remaining
        // points before the limit are skipped rather than written. The grid then resumes at the
        // new frame.
        if (!held_ || (!assetEndSeconds_ && run == maximumRun)) {
            skipGridTo(limitSeconds);
            return;
        }
        write(held_->index, point, out);
        ++nextPoint_;
        ++run;
    }
}

std::vector<ScheduledFrame> FrameRateSchedule::push(MediaTime presentationTime, MediaTime duration)
{
    // Every push takes an index, even one that is dropped, so sourceFrame always counts decode
    // order.
    const int64_t index = framesPushed_++;
    std::vector<ScheduledFrame> out;
    if (finished_ || !presentationTime.isValid())
        return out;

    // Output times must rise: a muxer refuses a frame at or before the last one.
    const bool afterLastWritten = !lastWritten_ || presentationTime > *lastWritten_;

    // A keepSource frame that does not rise past the last written time is dropped.
    if (mode_ == FrameRateMode::keepSource) {
        if (afterLastWritten)
            write(index, presentationTime, out);
        return out;
    }

    // Down-sampling anchors its grid at the first frame, which the first
    // point then carries.
    if (mode_ == FrameRateMode::downsampling && !gridStarted_) {
        gridOrigin_ = presentationTime;
        nextPoint_ = 0;
        gridStarted_ = true;
        held_ = Held { index, presentationTime, duration };
        return out;
    }

    if (mode_ == FrameRateMode::upsampling && !gridStarted_) {
        // The frame written here is what lastWritten_ records. Until a later frame anchors the
        // grid, any frame at or before it is dropped.
        if (!lastWritten_) {
            // The first frame stands once at its own time.
            write(index, presentationTime, out);
        } else if (afterLastWritten) {
            gridOrigin_ = presentationTime;
            nextPoint_ = 0;
            gridStarted_ = true;
            held_ = Held { index, presentationTime, duration };
        }
        return out;
    }

    // The 1 ms margin hands points just before the new frame to that frame. For example, with d =
    // 0.04 s, A held at 0 and B at 0.0805 s, the limit is 0.0795 s: A fills 0 and 0.04, and B will
    // carry 0.08.
    fillGridBefore(presentationTime.seconds() - toleranceSeconds, out);
    held_ = Held { index, presentationTime, duration };
    return out;
}

std::vector<ScheduledFrame> FrameRateSchedule::finish()
{
    std::vector<ScheduledFrame> out;
    // A second call returns nothing.
    if (finished_)
        return out;
    finished_ = true;
    // Nothing is held under keepSource, before any push, or in upsampling with only the first
    // frame.
    if (!held_)
        return out;

    // The last frame lasts its own duration, or one output frame when it has none.
    const bool hasDuration = held_->duration.isValid() && held_->duration.seconds() > 0;
    // For example, a frame held at 2.0 s with duration 0.1 s fills grid points before 2.099 s;
    // with no duration, points before one output frame past 2.0 s.
    const MediaTime end = held_->time + (hasDuration ? held_->duration : frameDuration_);
    fillGridBefore(end.seconds() - toleranceSeconds, out);
    // Clearing the held frame makes heldFrame report none, so the caller may release the frame.
    held_.reset();
    return out;
}

} // namespace ConversionEngine
