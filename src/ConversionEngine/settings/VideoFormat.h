#pragma once

#include "ConversionEngine/settings/RawValue.h"

#include <QString>

namespace ConversionEngine
{

// The container of a video output.
enum class VideoFormat { mp4, mov, m4v };

template <> struct RawValues<VideoFormat> {
    static constexpr std::array table {
        RawEntry<VideoFormat, std::string_view> { VideoFormat::mp4, "MP4" },
        RawEntry<VideoFormat, std::string_view> { VideoFormat::mov, "MOV" },
        RawEntry<VideoFormat, std::string_view> { VideoFormat::m4v, "M4V" },
    };
};

// The raw value in lower case ("mp4").
QString fileExtension(VideoFormat format);
// The FFmpeg muxer name; M4V is written as MPEG-4 like MP4.
QString fileType(VideoFormat format);

} // namespace ConversionEngine
