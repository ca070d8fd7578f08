#include "platform/media/VideoFrameConverter.h"

#include "platform/media/WriterErrors.h"

extern "C" {
#include <libavutil/pixdesc.h>
}

namespace platform::media
{

VideoFrameConverter::VideoFrameConverter(int width, int height, AVPixelFormat pixelFormat)
    : width_(width)
    , height_(height)
    , pixelFormat_(pixelFormat)
{
}

bool VideoFrameConverter::needsConversion(const AVFrame* frame) const
{
    return frame->format != pixelFormat_ || frame->width != width_ || frame->height != height_;
}

FramePtr VideoFrameConverter::convert(const AVFrame* frame)
{
    const auto sourceFormat = static_cast<AVPixelFormat>(frame->format);
    if (frame->width <= 0 || frame->height <= 0 || sourceFormat == AV_PIX_FMT_NONE)
        throw MediaException(WriterErrors::make(
            MediaErrorCode::unknown, QStringLiteral("A video frame without a picture")));
    scaler_.reset(sws_getCachedContext(scaler_.release(), frame->width, frame->height, sourceFormat,
        width_, height_, pixelFormat_, SWS_BICUBIC, nullptr, nullptr, nullptr));
    if (!scaler_)
        throw MediaException(WriterErrors::make(MediaErrorCode::unknown,
            QStringLiteral("Cannot convert %1 pictures to %2")
                .arg(QString::fromUtf8(av_get_pix_fmt_name(sourceFormat)),
                    QString::fromUtf8(av_get_pix_fmt_name(pixelFormat_)))));

    // Keep the picture's own colour matrix (swscale assumes BT.601 otherwise),
    // so that the stream's colour tags stay true.
    if (frame->colorspace != AVCOL_SPC_UNSPECIFIED && frame->colorspace != AVCOL_SPC_RGB) {
        const int* coefficients = sws_getCoefficients(frame->colorspace);
        const int sourceFull = frame->color_range == AVCOL_RANGE_JPEG ? 1 : 0;
        sws_setColorspaceDetails(
            scaler_.get(), coefficients, sourceFull, coefficients, sourceFull, 0, 1 << 16, 1 << 16);
    }

    FramePtr converted(av_frame_alloc());
    if (!converted)
        WriterErrors::check(AVERROR(ENOMEM), "Allocating a video frame", QString());
    converted->format = pixelFormat_;
    converted->width = width_;
    converted->height = height_;
    WriterErrors::check(
        av_frame_get_buffer(converted.get(), 0), "Allocating a video frame", QString());
    WriterErrors::check(
        av_frame_copy_props(converted.get(), frame), "Copying frame properties", QString());
    WriterErrors::check(sws_scale(scaler_.get(), frame->data, frame->linesize, 0, frame->height,
                            converted->data, converted->linesize),
        "Converting a video frame", QString());
    return converted;
}

} // namespace platform::media
