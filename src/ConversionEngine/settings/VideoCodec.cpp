/*
 * Maps each video codec to its FFmpeg codec id and tells which one carries alpha.
 */
#include "ConversionEngine/settings/VideoCodec.h"

namespace ConversionEngine
{

AVCodecID codecType(VideoCodec codec)
{
    switch (codec) {
    case VideoCodec::h264:
        return AV_CODEC_ID_H264;
    case VideoCodec::hevc:
        return AV_CODEC_ID_HEVC;
    case VideoCodec::prores422:
    case VideoCodec::prores4444:
        return AV_CODEC_ID_PRORES;
    }
    // Reached only for a value outside the enum.
    return AV_CODEC_ID_NONE;
}

bool supportsAlpha(VideoCodec codec)
{
    // Compares against the raw text, so the result follows the table's spelling of "ProRes 4444".
    return rawValue(codec) == QStringLiteral("ProRes 4444");
}

} // namespace ConversionEngine
