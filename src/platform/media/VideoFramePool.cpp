#include "platform/media/VideoFramePool.h"

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
}

#include <climits>

namespace platform::media
{

namespace
{

// Room after the last line, as av_frame_get_buffer() leaves it.
constexpr int kLineAlignment = 64;

// A frame that names its format and size but holds no picture yet.
FramePtr describedFrame(AVPixelFormat format, int width, int height)
{
    FramePtr frame(av_frame_alloc());
    if (!frame)
        return nullptr;
    frame->format = format;
    frame->width = width;
    frame->height = height;
    return frame;
}

} // namespace

FramePtr allocateVideoFrame(AVPixelFormat format, int width, int height)
{
    FramePtr frame = describedFrame(format, width, height);
    if (!frame || av_frame_get_buffer(frame.get(), 0) < 0)
        return nullptr;
    return frame;
}

bool VideoFramePool::rebuild(AVPixelFormat format, int width, int height)
{
    pool_.reset();
    format_ = AV_PIX_FMT_NONE;
    const AVPixFmtDescriptor* descriptor = av_pix_fmt_desc_get(format);
    // Palette pictures carry a second buffer of their own: not pooled.
    if (!descriptor || (descriptor->flags & (AV_PIX_FMT_FLAG_PAL | AV_PIX_FMT_FLAG_HWACCEL))
        || width <= 0 || height <= 0)
        return false;

    // The lines laid out exactly as av_frame_get_buffer() lays them out, so
    // the scaler and the encoders take the same (SIMD) paths as with frames
    // of their own and write the same pictures.
    {
        const FramePtr probe = allocateVideoFrame(format, width, height);
        if (!probe)
            return false;
        for (int plane = 0; plane < 4; ++plane)
            linesizes_[plane] = probe->linesize[plane];
    }
    ptrdiff_t strides[4] = {};
    for (int plane = 0; plane < 4; ++plane)
        strides[plane] = linesizes_[plane];
    size_t sizes[4] = {};
    if (av_image_fill_plane_sizes(sizes, format, height, strides) < 0)
        return false;
    size_t total = 0;
    planes_ = 0;
    for (int plane = 0; plane < 4 && sizes[plane] > 0; ++plane) {
        offsets_[plane] = total;
        total += sizes[plane];
        ++planes_;
    }
    // Room past the last line for encoders that read a little ahead.
    total += 16 + kLineAlignment - 1;
    if (total > size_t(INT_MAX))
        return false;
    pool_.reset(av_buffer_pool_init(total, av_buffer_alloc));
    if (!pool_)
        return false;
    format_ = format;
    width_ = width;
    height_ = height;
    return true;
}

FramePtr VideoFramePool::frame(AVPixelFormat format, int width, int height)
{
    if ((format != format_ || width != width_ || height != height_ || !pool_)
        && !rebuild(format, width, height))
        // A format the pool does not lay out gets a buffer of its own.
        return allocateVideoFrame(format, width, height);
    FramePtr frame = describedFrame(format, width, height);
    if (!frame)
        return nullptr;
    frame->buf[0] = av_buffer_pool_get(pool_.get());
    if (!frame->buf[0])
        return nullptr;
    for (int plane = 0; plane < planes_; ++plane) {
        frame->data[plane] = frame->buf[0]->data + offsets_[plane];
        frame->linesize[plane] = linesizes_[plane];
    }
    frame->extended_data = frame->data;
    return frame;
}

} // namespace platform::media
