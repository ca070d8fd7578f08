/*
 * Converts frames to a given format and size with one cached SwsContext, rebuilt only when the
 * source or target geometry changes. scale first asks scalesByField whether the picture is scaled
 * as two fields. If so, the context is built for half heights and each field is passed as a view
 * with doubled strides. Otherwise, a decoder frame with buffers is scaled whole with
 * sws_scale_frame. Target frames come from the pool or from allocateVideoFrame, according to
 * frames_, and receive the source's properties before scaling.
 */
#include "platform/media/PictureScaler.h"

extern "C" {
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
}

#include <QThread>

namespace platform::media
{

namespace
{

// Without a descriptor, the format is treated as having no vertical chroma subsampling.
int verticalChromaShift(AVPixelFormat format)
{
    const AVPixFmtDescriptor* descriptor = av_pix_fmt_desc_get(format);
    return descriptor ? descriptor->log2_chroma_h : 0;
}

// Each field of a picture this tall holds whole chroma lines of its own.
bool splitsIntoFields(int height, int chromaShift)
{
    // For example, a chroma shift of 1 (4:2:0) needs heights divisible by 4: 1080 gives fields of
    // 540 luma and 270 chroma lines, while 1082 does not split.
    return height > 0 && height % (2 << chromaShift) == 0;
}

} // namespace

PictureScaler::PictureScaler(Frames frames, int threads)
    : frames_(frames)
    , threads_(threads > 0 ? threads : QThread::idealThreadCount())
{
}

SwsContext* PictureScaler::contextFor(const Geometry& geometry)
{
    // Whole and field scaling of the same picture pass different heights, so switching between
    // them rebuilds the context.
    if (context_ && geometry == geometry_)
        return context_.get();
    context_.reset(sws_alloc_context());
    SwsContext* context = context_.get();
    if (!context)
        return nullptr;
    // Every option must be accepted and the context must initialise. Otherwise the context is
    // dropped, so the next call builds a new one, and null is returned.
    const bool set = av_opt_set_int(context, "srcw", geometry.sourceWidth, 0) >= 0
        && av_opt_set_int(context, "srch", geometry.sourceHeight, 0) >= 0
        && av_opt_set_pixel_fmt(context, "src_format", geometry.sourceFormat, 0) >= 0
        && av_opt_set_int(context, "dstw", geometry.width, 0) >= 0
        && av_opt_set_int(context, "dsth", geometry.height, 0) >= 0
        && av_opt_set_pixel_fmt(context, "dst_format", geometry.format, 0) >= 0
        && av_opt_set_int(context, "sws_flags", SWS_BICUBIC, 0) >= 0
        && av_opt_set_int(context, "threads", threads_, 0) >= 0;
    if (!set || sws_init_context(context, nullptr, nullptr) < 0) {
        context_.reset();
        return nullptr;
    }
    // Stored only after success, so a geometry that failed is never treated as cached.
    geometry_ = geometry;
    return context;
}

bool PictureScaler::scalesByField(const AVFrame& source, AVPixelFormat format, int height)
{
    const AVPixFmtDescriptor* descriptor = av_pix_fmt_desc_get(AVPixelFormat(source.format));
    // A palette is no plane of lines to split.
    if (!source.interlaced_frame || !descriptor || (descriptor->flags & AV_PIX_FMT_FLAG_PAL))
        return false;
    const int sourceShift = verticalChromaShift(AVPixelFormat(source.format));
    const int targetShift = verticalChromaShift(format);
    // Only vertical resampling mixes lines of the two fields. A change of width alone keeps each
    // line in place and is scaled whole. For example, 1080 to 720 lines in 4:2:0 is resampled, and
    // both heights divide by 4, so it is scaled by field.
    const bool resampledVertically = source.height != height || sourceShift != targetShift;
    return resampledVertically && splitsIntoFields(source.height, sourceShift)
        && splitsIntoFields(height, targetShift);
}

FramePtr PictureScaler::newFrame(AVPixelFormat format, int width, int height)
{
    if (frames_ == Frames::pooled)
        return pool_.frame(format, width, height);
    return allocateVideoFrame(format, width, height);
}

FramePtr PictureScaler::scale(const AVFrame& source, AVPixelFormat format, int width, int height,
    const ScalerColour* colour, int& error)
{
    const bool byField = scalesByField(source, format, height);
    const int fields = byField ? 2 : 1;
    const auto sourceFormat = AVPixelFormat(source.format);
    // When scaling by field, the heights are halved: 1080 to 720 builds a context for 540 to 360
    // lines.
    SwsContext* context = contextFor(
        { source.width, source.height / fields, sourceFormat, width, height / fields, format });
    if (!context) {
        error = AVERROR(EINVAL);
        return nullptr;
    }
    // Applied on each call before scaling. The last three arguments are brightness 0 and contrast
    // and saturation 1.0 in 16.16 fixed point.
    if (colour)
        sws_setColorspaceDetails(context, sws_getCoefficients(colour->sourceMatrix),
            colour->sourceFullRange, sws_getCoefficients(colour->targetMatrix),
            colour->targetFullRange, 0, 1 << 16, 1 << 16);

    FramePtr target = newFrame(format, width, height);
    if (!target) {
        error = AVERROR(ENOMEM);
        return nullptr;
    }
    // Copies times, field flags and colour tags. A negative result is returned as the error.
    error = av_frame_copy_props(target.get(), &source);
    if (error < 0)
        return nullptr;
    // A whole picture from a decoder (its planes held by buffers) goes to
    // the scaler's threads; fields, being views into a picture, to one.
    if (!byField && source.buf[0]) {
        error = sws_scale_frame(context, target.get(), &source);
        if (error < 0)
            return nullptr;
        // sws_scale_frame can return a non-negative count, so the error is reset to 0 on success.
        error = 0;
        return target;
    }
    // A field is every second line: start one line down for the second,
    // step two lines at a time.
    for (int field = 0; field < fields; ++field) {
        const uint8_t* sourcePlanes[4] = {};
        int sourceStrides[4] = {};
        uint8_t* targetPlanes[4] = {};
        int targetStrides[4] = {};
        // Planes the format lacks stay null in both the source and the target.
        for (int plane = 0; plane < 4; ++plane) {
            sourcePlanes[plane] = source.data[plane]
                ? source.data[plane] + field * source.linesize[plane]
                : nullptr;
            // Doubling the stride makes each row step skip the other field's line. For example, a
            // luma linesize of 1920 gives field 1 a start 1920 bytes in and a stride of 3840.
            sourceStrides[plane] = source.linesize[plane] * fields;
            targetPlanes[plane] = target->data[plane]
                ? target->data[plane] + field * target->linesize[plane]
                : nullptr;
            targetStrides[plane] = target->linesize[plane] * fields;
        }
        // Feeds the field's source lines from row 0, for example 540 of a 1080-line picture.
        error = sws_scale(context, sourcePlanes, sourceStrides, 0, source.height / fields,
            targetPlanes, targetStrides);
        if (error < 0)
            return nullptr;
    }
    error = 0;
    return target;
}

} // namespace platform::media
