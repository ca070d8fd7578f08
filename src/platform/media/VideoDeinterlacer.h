#pragma once

#include "platform/media/SampleBuffer.h"

extern "C" {
#include <libavfilter/avfilter.h>
}

#include <memory>

namespace platform::media
{

// YADIF over decoded frames: one progressive frame out for each frame in
// (send-frame mode), the field order taken from the frames unless one is
// given. Either every frame is deinterlaced, or only the frames that are
// interlaced (the decoder flags them, or the track declares its fields); a
// progressive frame then passes untouched. It holds one frame back to look ahead, so a
// frame comes out after the next one went in, and the last at finish().
class VideoDeinterlacer
{
public:
    enum class Parity { automatic, topFieldFirst, bottomFieldFirst };

    enum class Frames { all, interlacedOnly };

    // `trackFields`: the field order the track declares (automatic: none), so
    // that frames the decoder leaves unflagged are interlaced too.
    VideoDeinterlacer(AVRational timeBase, Parity parity, Frames frames = Frames::all,
        Parity trackFields = Parity::automatic);
    ~VideoDeinterlacer();
    VideoDeinterlacer(const VideoDeinterlacer&) = delete;
    VideoDeinterlacer& operator=(const VideoDeinterlacer&) = delete;

    // Feeds one decoded frame (its best-effort timestamp is its time). A
    // negative FFmpeg error when the filter refuses it.
    int push(const AVFrame& frame);
    // No more frames: what is held back comes out.
    int finish();
    // The next deinterlaced frame, or none.
    FramePtr pull();

private:
    struct GraphDeleter {
        void operator()(AVFilterGraph* graph) const { avfilter_graph_free(&graph); }
    };

    int configure(const AVFrame& frame);

    AVRational timeBase_;
    Parity parity_;
    Frames frames_;
    Parity trackFields_;
    std::unique_ptr<AVFilterGraph, GraphDeleter> graph_;
    AVFilterContext* source_ = nullptr;
    AVFilterContext* sink_ = nullptr;
    int width_ = 0;
    int height_ = 0;
    int format_ = -1;
    bool finished_ = false;
};

} // namespace platform::media
