#include "platform/media/VideoOutputSettings.h"

extern "C" {
#include <libavutil/display.h>
}

#include <cstdint>
#include <numeric>

namespace platform::media
{

QString displayName(VideoCodec codec)
{
    switch (codec) {
    case VideoCodec::h264:
        return QStringLiteral("H.264");
    case VideoCodec::hevc:
        return QStringLiteral("HEVC");
    case VideoCodec::proRes422:
        return QStringLiteral("ProRes 422");
    case VideoCodec::proRes4444:
        return QStringLiteral("ProRes 4444");
    }
    return {};
}

AVPixelFormat encoderPixelFormat(VideoCodec codec)
{
    switch (codec) {
    case VideoCodec::h264:
    case VideoCodec::hevc:
        return AV_PIX_FMT_YUV420P;
    case VideoCodec::proRes422:
        return AV_PIX_FMT_YUV422P10LE;
    case VideoCodec::proRes4444:
        return AV_PIX_FMT_YUVA444P10LE;
    }
    return AV_PIX_FMT_NONE;
}

DisplayMatrix displayMatrixForRotation(double degrees)
{
    DisplayMatrix matrix {};
    av_display_rotation_set(matrix.data(), degrees);
    return matrix;
}

int32_t VideoOutputSettings::effectiveTimescale() const
{
    if (timescale > 0)
        return timescale;
    // 600 ticks per second holds every common film and PAL rate; the frame
    // duration's own scale adds the NTSC ones (1001/30000 s and the like).
    constexpr int64_t base = 600;
    if (!frameDuration.isValid())
        return static_cast<int32_t>(base);
    const int64_t combined = std::lcm<int64_t>(base, frameDuration.timescale);
    return combined <= INT32_MAX ? static_cast<int32_t>(combined) : frameDuration.timescale;
}

} // namespace platform::media
