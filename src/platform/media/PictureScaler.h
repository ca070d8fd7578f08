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
    // Whole pictures are scaled in bands on `threads` threads (0: one per
    // core), with the same result as on one.
    explicit PictureScaler(Frames frames = Frames::pooled, int threads = 0);

    // The converted picture with the source's properties (times, field
    // flags, colour tags); null and a negative FFmpeg error in `error` when
    // the scaler cannot be made or fails. `colour` null: swscale's defaults.
    FramePtr scale(const AVFrame& source, AVPixelFormat format, int width, int height,
        const ScalerColour* colour, int& error);

    // Whether `scale` would treat the source's fields apart.
    static bool scalesByField(const AVFrame& source, AVPixelFormat format, int height);

private:
    struct Geometry {
        int sourceWidth, sourceHeight;
        AVPixelFormat sourceFormat;
        int width, height;
        AVPixelFormat format;
        bool operator==(const Geometry&) const = default;
    };

    // The scaler for `geometry`, made anew only when it changed.
    SwsContext* contextFor(const Geometry& geometry);
    FramePtr newFrame(AVPixelFormat format, int width, int height);

    Frames frames_;
    int threads_;
    SwsContextPtr context_;
    Geometry geometry_ {};
    VideoFramePool pool_;
};

} // namespace platform::media
