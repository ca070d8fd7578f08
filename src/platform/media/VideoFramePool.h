#pragma once

#include "platform/media/SampleBuffer.h"

extern "C" {
#include <libavutil/buffer.h>
#include <libavutil/pixfmt.h>
}

#include <memory>

namespace platform::media
{

// A frame of this format and size with buffers of its own, laid out as
// av_frame_get_buffer() lays them out; none when memory runs out.
FramePtr allocateVideoFrame(AVPixelFormat format, int width, int height);

// Picture buffers for frames of one pixel format and size, used again once
// every reference to a frame is gone (the encoder lets go of it). A new,
// untouched buffer per frame costs a page fault for every page the scaler
// writes; a recycled one is already mapped. The pool is rebuilt when the
// format or size changes (joined recordings); frames of the old pool stay
// valid until they are released.
class VideoFramePool
{
public:
    VideoFramePool() = default;
    VideoFramePool(const VideoFramePool&) = delete;
    VideoFramePool& operator=(const VideoFramePool&) = delete;

    // A frame of this format and size with writable planes of unspecified
    // content, or none when memory runs out.
    FramePtr frame(AVPixelFormat format, int width, int height);

private:
    struct PoolDeleter {
        void operator()(AVBufferPool* pool) const { av_buffer_pool_uninit(&pool); }
    };

    bool rebuild(AVPixelFormat format, int width, int height);

    std::unique_ptr<AVBufferPool, PoolDeleter> pool_;
    AVPixelFormat format_ = AV_PIX_FMT_NONE;
    int width_ = 0;
    int height_ = 0;
    int linesizes_[4] = {};
    size_t offsets_[4] = {};
    int planes_ = 0;
};

} // namespace platform::media
