/*
 * Brings a decoded picture to one fixed pixel format and size through a PictureScaler, throwing
 * MediaException when it cannot. The caller asks needsConversion() first and calls convert() only
 * for frames whose format, width or height differ from the target. convert() passes the frame's
 * own colour matrix to the scaler so that the output picture matches the colour tags it carries.
 */
#include "platform/media/VideoFrameConverter.h"

#include "platform/media/WriterErrors.h"

extern "C" {
#include <libavutil/pixdesc.h>
}

#include <optional>

namespace platform::media
{

VideoFrameConverter::VideoFrameConverter(
    int width, int height, AVPixelFormat pixelFormat, PictureScaler::Frames frames)
    : width_(width)
    , height_(height)
    , pixelFormat_(pixelFormat)
    , scaler_(frames)
{
}

bool VideoFrameConverter::needsConversion(const AVFrame* frame) const
{
    return frame->format != pixelFormat_ || frame->width != width_ || frame->height != height_;
}

FramePtr VideoFrameConverter::convert(const AVFrame* frame)
{
    const auto sourceFormat = static_cast<AVPixelFormat>(frame->format);
    // A frame with no size or no pixel format cannot be scaled, so it is refused before the scaler
    // is asked.
    if (frame->width <= 0 || frame->height <= 0 || sourceFormat == AV_PIX_FMT_NONE)
        throw MediaException(WriterErrors::make(
            MediaErrorCode::unknown, QStringLiteral("A video frame without a picture")));

    // Keep the picture's own colour matrix (swscale assumes BT.601 otherwise),
    // so that the stream's colour tags stay true.
    std::optional<ScalerColour> colour;
    if (frame->colorspace != AVCOL_SPC_UNSPECIFIED && frame->colorspace != AVCOL_SPC_RGB) {
        // Full range is taken only for AVCOL_RANGE_JPEG; unspecified counts as limited. Source and
        // target get the same matrix and range, so the scaler changes the layout without
        // converting colour.
        const int sourceFull = frame->color_range == AVCOL_RANGE_JPEG ? 1 : 0;
        colour = ScalerColour { frame->colorspace, sourceFull, frame->colorspace, sourceFull };
    }
    int error = 0;
    FramePtr converted
        = scaler_.scale(*frame, pixelFormat_, width_, height_, colour ? &*colour : nullptr, error);
    if (converted)
        return converted;
    // EINVAL is treated as a pair of formats the scaler cannot convert and is reported with both
    // format names; other errors go through WriterErrors::check.
    if (error == AVERROR(EINVAL))
        throw MediaException(WriterErrors::make(MediaErrorCode::unknown,
            QStringLiteral("Cannot convert %1 pictures to %2")
                .arg(QString::fromUtf8(av_get_pix_fmt_name(sourceFormat)),
                    QString::fromUtf8(av_get_pix_fmt_name(pixelFormat_)))));
    WriterErrors::check(error, "Converting a video frame", QString());
    return converted;
}

} // namespace platform::media
