#pragma once

#include "ConversionEngine/settings/RawValue.h"

extern "C" {
#include <libavcodec/codec_id.h>
}

namespace ConversionEngine
{

// The encoder of a video output.
enum class VideoCodec { h264, hevc, prores422, prores4444 };

template <> struct RawValues<VideoCodec> {
    static constexpr std::array table {
        RawEntry<VideoCodec, std::string_view> { VideoCodec::h264, "H.264" },
        RawEntry<VideoCodec, std::string_view> { VideoCodec::hevc, "HEVC" },
        RawEntry<VideoCodec, std::string_view> { VideoCodec::prores422, "ProRes 422" },
        RawEntry<VideoCodec, std::string_view> { VideoCodec::prores4444, "ProRes 4444" },
    };
};

// The FFmpeg codec id. Both ProRes flavours share AV_CODEC_ID_PRORES; the
// encoder profile tells them apart.
AVCodecID codecType(VideoCodec codec);
// True for ProRes 4444 only.
bool supportsAlpha(VideoCodec codec);

} // namespace ConversionEngine
