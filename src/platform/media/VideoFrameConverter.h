#pragma once

#include "platform/media/PictureScaler.h"

namespace platform::media
{

// Brings a picture to the encoder's pixel format and size with swscale. Only
// the exception: readers deliver frames ready for the encoder, which pass
// through untouched.
class VideoFrameConverter
{
public:
    VideoFrameConverter(int width, int height, AVPixelFormat pixelFormat,
        PictureScaler::Frames frames = PictureScaler::Frames::pooled);

    bool needsConversion(const AVFrame* frame) const;
    // A frame in the target format (its buffer from a pool, free again once
    // the encoder lets go of it); the colour description and field flags of
    // the source are kept. Throws MediaException.
    FramePtr convert(const AVFrame* frame);

private:
    int width_;
    int height_;
    AVPixelFormat pixelFormat_;
    PictureScaler scaler_;
};

} // namespace platform::media
