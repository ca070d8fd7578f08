#pragma once

#include "platform/media/FFmpegPtr.h"
#include "platform/media/VideoFramePool.h"

namespace platform::media
{

// The colour matrices and ranges (0 limited, 1 full) a scaler converts
// between; see sws_setColorspaceDetails().
struct ScalerColour {
    AVColorSpace sourceMatrix = AVCOL_SPC_BT709;
    int sourceFullRange = 0;
    AVColorSpace targetMatrix = AVCOL_SPC_BT709;
    int targetFullRange = 0;
};

// Brings pictures to one pixel format and size with swscale, into frames
// from a pool. A woven interlaced picture (the decoder says
// `interlaced_frame`) whose lines are resampled vertically, by a change of
// height or of vertical chroma subsampling (4:2:0 to 4:2:2), is scaled one
// field at a time: scaling the woven frame would blend lines of two moments
// into each new line.
class PictureScaler
{
public:
    // `frames` lets a test compare pooled frames with frames of their own.
    enum class Frames { pooled, unpooled };
    explicit PictureScaler(Frames frames = Frames::pooled);

    // The converted picture with the source's properties (times, field
    // flags, colour tags); null and a negative FFmpeg error in `error` when
    // the scaler cannot be made or fails. `colour` null: swscale's defaults.
    FramePtr scale(const AVFrame& source, AVPixelFormat format, int width, int height,
        const ScalerColour* colour, int& error);

    // Whether `scale` would treat the source's fields apart.
    static bool scalesByField(const AVFrame& source, AVPixelFormat format, int height);

private:
    FramePtr newFrame(AVPixelFormat format, int width, int height);

    Frames frames_;
    SwsContextPtr context_;
    VideoFramePool pool_;
};

} // namespace platform::media
