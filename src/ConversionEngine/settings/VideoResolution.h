/*
 * Names the output picture sizes offered and pairs each with its text label, from 480p to 4K;
 * dimensions() turns a name into pixels.
 */
#pragma once

#include "ConversionEngine/settings/RawValue.h"

#include <QSizeF>

namespace ConversionEngine
{

// A named output picture size.
enum class VideoResolution { sd480, hd720, hd1080, uhd4k };

// Labels follow the picture height except uhd4k, whose 3840 × 2160 is labelled 4K.
template <> struct RawValues<VideoResolution> {
    static constexpr std::array table {
        RawEntry<VideoResolution, std::string_view> { VideoResolution::sd480, "480p" },
        RawEntry<VideoResolution, std::string_view> { VideoResolution::hd720, "720p" },
        RawEntry<VideoResolution, std::string_view> { VideoResolution::hd1080, "1080p" },
        RawEntry<VideoResolution, std::string_view> { VideoResolution::uhd4k, "4K" },
    };
};

// Width × height in pixels.
QSizeF dimensions(VideoResolution resolution);

} // namespace ConversionEngine
