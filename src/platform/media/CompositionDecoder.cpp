/*
 * Re-times decoded video frames onto a fixed grid of `frameDuration` steps and puts each picture
 * on a canvas of the render size. The constructor scales the source size to fit the canvas and
 * hands that picture size to the inner decoder. `next` pulls frames through `nextDecoded`, keeping
 * one frame that is being shown and one decoded ahead. It then passes the shown frame through
 * `onCanvas`, which pads a smaller picture with black.
 */
#include "platform/media/CompositionDecoder.h"

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
}

#include <cmath>

namespace platform::media
{

namespace
{

// A `scale` of zero or less means fit inside the render size with the aspect kept. For example,
// 1440×1080 into 1280×720 gives min(0.889, 0.667) = 0.667, so 960×720. Each side is then clamped
// to 1 through the render size.
VideoReadSettings scaledPicture(
    int width, int height, const VideoCompositionSettings& settings, int& outWidth, int& outHeight)
{
    double scale = settings.scale;
    if (scale <= 0 && width > 0 && height > 0)
        scale = std::min(
            double(settings.renderWidth) / width, double(settings.renderHeight) / height);
    outWidth = std::clamp(int(std::lround(width * scale)), 1, settings.renderWidth);
    outHeight = std::clamp(int(std::lround(height * scale)), 1, settings.renderHeight);
    return { settings.pixelFormat, outWidth, outHeight };
}

} // namespace

// `pictureWidth_` and `pictureHeight_` are filled as out-parameters while `decoder_` is built, so
// they must be declared before it.
CompositionDecoder::CompositionDecoder(
    int streamIndex, int sourceWidth, int sourceHeight, VideoCompositionSettings settings)
    : settings_(settings)
    , decoder_(streamIndex,
          scaledPicture(sourceWidth, sourceHeight, settings, pictureWidth_, pictureHeight_))
{
}

std::optional<MediaError> CompositionDecoder::open(ReaderSession& session)
{
    return decoder_.open(session);
}

// Loops until the decoder yields a valid buffer or ends, so a run of damaged packets is skipped
// over.
std::optional<SampleBuffer> CompositionDecoder::nextDecoded(ReaderSession& session)
{
    while (std::optional<SampleBuffer> buffer = decoder_.next(session)) {
        if (buffer->isValid()) // a damaged packet: the previous picture stays
            return buffer;
    }
    return std::nullopt;
}

std::optional<SampleBuffer> CompositionDecoder::next(ReaderSession& session)
{
    // Grid point n is at n × `frameDuration`; with a declared duration the grid stops once it
    // reaches that duration.
    const MediaTime gridTime = settings_.frameDuration * gridIndex_;
    if (settings_.duration.isValid() && gridTime >= settings_.duration)
        return std::nullopt;
    // Primes the lookahead on the first call. `decoderDone_` records that the decoder ran dry so
    // it is not asked again.
    if (!lookahead_ && !decoderDone_) {
        lookahead_ = nextDecoded(session);
        decoderDone_ = !lookahead_;
    }
    // Take every frame whose time has come; the last of them is shown.
    while (lookahead_ && lookahead_->presentationTime() <= gridTime) {
        current_ = std::move(lookahead_);
        lookahead_ = nextDecoded(session);
        decoderDone_ = !lookahead_;
    }
    // Checked after decoding, so a session that stopped reading during those steps yields no
    // frame.
    if (!session.isReading())
        return std::nullopt;
    if (!current_) {
        if (!lookahead_)
            return std::nullopt; // no picture at all
        // This is a copy, not a move, so the lookahead is still taken in the loop when its own
        // time comes.
        current_ = lookahead_; // the first picture starts late: show it from 0
    }
    // Without a declared duration the grid ends with the last picture's time.
    if (!settings_.duration.isValid() && decoderDone_ && current_->presentationTime().isValid()
        && gridTime > current_->presentationTime() + current_->duration())
        return std::nullopt;
    std::optional<SampleBuffer> frame = onCanvas(session, *current_);
    if (frame) {
        frame->setPresentationTime(gridTime);
        frame->setDuration(settings_.frameDuration);
        // The index advances only on success; after a failure the same grid point would be tried
        // again.
        ++gridIndex_;
    }
    return frame;
}

std::optional<SampleBuffer> CompositionDecoder::onCanvas(
    ReaderSession& session, const SampleBuffer& picture)
{
    const AVFrame* source = picture.frame();
    // A picture that already has the render size is passed on as it is.
    if (source->width == settings_.renderWidth && source->height == settings_.renderHeight)
        return picture;
    FramePtr canvas(av_frame_alloc());
    if (!canvas) {
        session.fail(session.errorFor(MediaErrorCode::unknown, QStringLiteral("Out of memory.")));
        return std::nullopt;
    }
    canvas->format = source->format;
    canvas->width = settings_.renderWidth;
    canvas->height = settings_.renderHeight;
    int result = av_frame_get_buffer(canvas.get(), 0);
    if (result >= 0)
        result = av_frame_copy_props(canvas.get(), source);
    // `av_image_fill_black` takes `ptrdiff_t` line sizes, while `AVFrame` holds `int`.
    ptrdiff_t linesizes[4] = {};
    for (int i = 0; i < 4; ++i)
        linesizes[i] = canvas->linesize[i];
    if (result >= 0)
        result = av_image_fill_black(canvas->data, linesizes, AVPixelFormat(canvas->format),
            source->color_range, canvas->width, canvas->height);
    if (result < 0) {
        session.fail(session.errorFor(MediaErrorCode::unknown, ffmpegErrorText(result)));
        return std::nullopt;
    }
    // The picture goes to the top-left corner: plane by plane, row by row.
    const AVPixFmtDescriptor* descriptor = av_pix_fmt_desc_get(AVPixelFormat(source->format));
    int planeLines[4] = {};
    // These are the byte widths of the source's rows per plane, so only the picture's width is
    // copied into the wider canvas rows.
    av_image_fill_linesizes(planeLines, AVPixelFormat(source->format), source->width);
    // The loop stops at the first absent plane. Only planes 1 and 2 are chroma-subsampled in
    // height; plane 0 and alpha use the full height.
    for (int plane = 0; plane < 4 && source->data[plane]; ++plane) {
        const bool chroma = plane == 1 || plane == 2;
        const int rows
            = chroma ? AV_CEIL_RSHIFT(source->height, descriptor->log2_chroma_h) : source->height;
        av_image_copy_plane(canvas->data[plane], canvas->linesize[plane], source->data[plane],
            source->linesize[plane], planeLines[plane], rows);
    }
    canvas->colorspace = source->colorspace;
    canvas->color_range = source->color_range;
    canvas->color_primaries = source->color_primaries;
    canvas->color_trc = source->color_trc;
    return SampleBuffer::video(canvas.get(), picture.presentationTime(), picture.duration());
}

} // namespace platform::media
