/*
 * Runs decoded frames through an FFmpeg filter graph of buffer source, yadif and buffersink. push
 * builds the graph from the first frame and rebuilds it whenever size or pixel format changes; it
 * stamps each frame's best-effort timestamp as its pts and feeds it in. pull drains the sink and
 * rescales timestamps back to the given time base, and finish sends end of stream once so the held
 * frame comes out.
 */
#include "platform/media/VideoDeinterlacer.h"

extern "C" {
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/pixdesc.h>
}

#include <string>

namespace platform::media
{

VideoDeinterlacer::VideoDeinterlacer(
    AVRational timeBase, Parity parity, Frames frames, Parity trackFields)
    : timeBase_(timeBase)
    , parity_(parity)
    , frames_(frames)
    , trackFields_(trackFields)
{
}

VideoDeinterlacer::~VideoDeinterlacer() = default;

int VideoDeinterlacer::configure(const AVFrame& frame)
{
    // Resetting frees any earlier graph along with the frame it held; source_ and sink_ belong to
    // the graph and are replaced below.
    graph_.reset(avfilter_graph_alloc());
    if (!graph_)
        return AVERROR(ENOMEM);
    const AVRational aspect
        = frame.sample_aspect_ratio.num > 0 ? frame.sample_aspect_ratio : AVRational { 1, 1 };
    // The pixel format is passed as its enum number, and a missing pixel aspect becomes 1/1.
    const std::string sourceArgs = "video_size=" + std::to_string(frame.width) + "x"
        + std::to_string(frame.height) + ":pix_fmt=" + std::to_string(frame.format)
        + ":time_base=" + std::to_string(timeBase_.num) + "/" + std::to_string(timeBase_.den)
        + ":pixel_aspect=" + std::to_string(aspect.num) + "/" + std::to_string(aspect.den);
    const char* parity = parity_ == Parity::topFieldFirst ? "tff"
        : parity_ == Parity::bottomFieldFirst             ? "bff"
                                                          : "auto";
    // With "interlaced", yadif passes through any frame not flagged as interlaced.
    const char* deint = frames_ == Frames::all ? "all" : "interlaced";
    const std::string yadifArgs
        = std::string("mode=send_frame:deint=") + deint + ":parity=" + parity;

    AVFilterContext* yadif = nullptr;
    int result = avfilter_graph_create_filter(
        &source_, avfilter_get_by_name("buffer"), "in", sourceArgs.c_str(), nullptr, graph_.get());
    if (result >= 0)
        result = avfilter_graph_create_filter(&yadif, avfilter_get_by_name("yadif"), "yadif",
            yadifArgs.c_str(), nullptr, graph_.get());
    if (result >= 0)
        result = avfilter_graph_create_filter(
            &sink_, avfilter_get_by_name("buffersink"), "out", nullptr, nullptr, graph_.get());
    if (result >= 0)
        result = avfilter_link(source_, 0, yadif, 0);
    if (result >= 0)
        result = avfilter_link(yadif, 0, sink_, 0);
    if (result >= 0)
        result = avfilter_graph_config(graph_.get(), nullptr);
    // On any failure the partial graph is freed, so the next push tries to configure again. The
    // shape is recorded only after a success.
    if (result < 0) {
        graph_.reset();
        return result;
    }
    width_ = frame.width;
    height_ = frame.height;
    format_ = frame.format;
    return 0;
}

int VideoDeinterlacer::push(const AVFrame& frame)
{
    // A missing graph, including one left by a failed configure, also triggers configuration.
    if (!graph_ || frame.width != width_ || frame.height != height_ || frame.format != format_) {
        // A new picture shape starts a new filter; the old one's held frame goes.
        if (const int result = configure(frame); result < 0)
            return result;
    }
    // The clone lets pts and the field flags be changed on a const input. With KEEP_REF the source
    // takes its own reference, and `copy` is still freed here.
    FramePtr copy(av_frame_clone(&frame));
    if (!copy)
        return AVERROR(ENOMEM);
    copy->pts = frame.best_effort_timestamp;
    // In interlaced-only mode, a frame the decoder left unflagged is marked interlaced in the
    // track's field order, so yadif deinterlaces it.
    if (frames_ == Frames::interlacedOnly && trackFields_ != Parity::automatic
        && !copy->interlaced_frame) {
        copy->interlaced_frame = 1;
        copy->top_field_first = trackFields_ == Parity::topFieldFirst ? 1 : 0;
    }
    return av_buffersrc_add_frame_flags(source_, copy.get(), AV_BUFFERSRC_FLAG_KEEP_REF);
}

int VideoDeinterlacer::finish()
{
    // A second finish, or a finish with no graph, does nothing and succeeds.
    if (!graph_ || finished_)
        return 0;
    finished_ = true;
    // A null frame signals end of stream to the buffer source.
    return av_buffersrc_add_frame_flags(source_, nullptr, 0);
}

FramePtr VideoDeinterlacer::pull()
{
    if (!graph_)
        return nullptr;
    FramePtr frame(av_frame_alloc());
    // Any negative result from the sink, whether it needs more input or has ended, gives null.
    if (!frame || av_buffersink_get_frame(sink_, frame.get()) < 0)
        return nullptr;
    // YADIF counts in half the input's ticks (it can make two frames of one).
    if (frame->pts != AV_NOPTS_VALUE)
        frame->pts = av_rescale_q(frame->pts, av_buffersink_get_time_base(sink_), timeBase_);
    frame->best_effort_timestamp = frame->pts;
    // Output frames are flagged progressive so later stages do not treat them as interlaced.
    frame->interlaced_frame = 0;
    frame->top_field_first = 0;
    return frame;
}

} // namespace platform::media
