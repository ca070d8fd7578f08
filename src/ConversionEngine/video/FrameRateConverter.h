#pragma once

#include "ConversionEngine/video/FrameRateSchedule.h"

#include <optional>
#include <utility>
#include <vector>

namespace ConversionEngine
{

// A FrameRateSchedule that keeps the frames itself: push decoded frames in,
// get the frames to write with their output times. `Frame` is a cheap copy
// of a shared picture (a SampleBuffer), so a repeat never copies pixels.
template <typename Frame> class FrameRateConverter
{
public:
    struct Output {
        Frame frame;
        platform::media::MediaTime time;
    };

    explicit FrameRateConverter(FrameRateSchedule schedule)
        : schedule_(std::move(schedule))
    {
    }

    std::vector<Output> push(const Frame& frame, platform::media::MediaTime presentationTime,
        platform::media::MediaTime duration)
    {
        const int64_t index = schedule_.framesPushed();
        std::vector<Output> outputs;
        for (const ScheduledFrame& scheduled : schedule_.push(presentationTime, duration)) {
            // The schedule only ever names the frame just pushed or the held one.
            outputs.push_back({ scheduled.sourceFrame == index ? frame : *held_, scheduled.time });
        }
        if (schedule_.heldFrame() == index)
            held_ = frame;
        return outputs;
    }

    std::vector<Output> finish()
    {
        std::vector<Output> outputs;
        for (const ScheduledFrame& scheduled : schedule_.finish())
            outputs.push_back({ *held_, scheduled.time });
        held_.reset();
        return outputs;
    }

    const FrameRateSchedule& schedule() const { return schedule_; }

private:
    FrameRateSchedule schedule_;
    std::optional<Frame> held_;
};

} // namespace ConversionEngine
