#include "platform/media/VideoOutputSettings.h"

#include <cmath>
#include <cstdint>
#include <numbers>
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
    // Built by hand: FFmpeg 5.1's av_display_rotation_set() gives the
    // opposite angle of what av_display_rotation_get() (and so every player)
    // reads back. This matrix reads back as `degrees`.
    const double radians = degrees * std::numbers::pi / 180.0;
    const double c = std::cos(radians);
    const double s = std::sin(radians);
    auto fixed16 = [](double value) { return static_cast<int32_t>(std::lround(value * 65536.0)); };
    DisplayMatrix matrix {};
    matrix[0] = fixed16(c);
    matrix[1] = fixed16(-s);
    matrix[3] = fixed16(s);
    matrix[4] = fixed16(c);
    matrix[8] = 1 << 30;
    return matrix;
}

AVPixelFormat VideoOutputSettings::pixelFormat() const
{
    if (codec == VideoCodec::hevc && tenBit)
        return AV_PIX_FMT_YUV420P10LE;
    return encoderPixelFormat(codec);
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
