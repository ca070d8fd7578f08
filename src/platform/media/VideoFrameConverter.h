#pragma once

#include "platform/media/FFmpegPtr.h"
#include "platform/media/SampleBuffer.h"

namespace platform::media
{

// Brings a picture to the encoder's pixel format and size with swscale. Only
// the exception: readers deliver frames ready for the encoder, which pass
// through untouched.
class VideoFrameConverter
{
public:
    VideoFrameConverter(int width, int height, AVPixelFormat pixelFormat);

    bool needsConversion(const AVFrame* frame) const;
    // A new frame in the target format; the colour description of the source
    // is kept. Throws MediaException.
    FramePtr convert(const AVFrame* frame);

private:
    int width_;
    int height_;
    AVPixelFormat pixelFormat_;
    SwsContextPtr scaler_;
};

} // namespace platform::media
