#pragma once

#include "ConversionEngine/video/FrameRateConverter.h"
#include "platform/media/SampleBuffer.h"
#include "platform/media/SampleBufferReader.h"

#include <cstdint>
#include <deque>
#include <optional>

namespace ConversionEngine
{

// The frames a video output is written with, in output order: decoded frames
// from the reader, placed at their output times by the frame-rate converter
// (repeats share the decoded picture). A packet that cannot be decoded is
// dropped; a reader that ends failed throws the engine's error for it, so
// that a damaged or truncated source never ends as a short output.
class VideoFrameFeed
{
public:
    using Converter = FrameRateConverter<platform::media::SampleBuffer>;
    using Frame = Converter::Output;

    VideoFrameFeed(platform::media::SampleBufferReader& reader, Converter converter);

    // The next frame to write, read and scheduled as needed; none once the
    // source has run dry and its last frame was written to its end. Throws
    // ConversionError when the reader failed.
    const Frame* peek();
    void pop();

    // Decoded samples read so far, undecodable ones included.
    int64_t samplesRead() const { return samplesRead_; }
    const FrameRateSchedule& schedule() const { return converter_.schedule(); }

private:
    // Reads one sample and queues what it releases; false at the end.
    bool readMore();

    platform::media::SampleBufferReader& reader_;
    Converter converter_;
    std::deque<Frame> ready_;
    int64_t samplesRead_ = 0;
    bool sourceDone_ = false;
};

} // namespace ConversionEngine
