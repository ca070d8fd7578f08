#pragma once

#include "ConversionEngine/settings/FrameRateCategory.h"
#include "ConversionEngine/settings/RawValue.h"
#include "platform/media/MediaTime.h"

#include <QString>

namespace ConversionEngine
{

// The output frame rate; `source` keeps the input's own rate.
enum class VideoFrameRate { source, fps23976, fps24, fps25, fps2997, fps30, fps50, fps5994, fps60 };

template <> struct RawValues<VideoFrameRate> {
    static constexpr std::array table {
        RawEntry<VideoFrameRate, std::string_view> { VideoFrameRate::source, "Source" },
        RawEntry<VideoFrameRate, std::string_view> { VideoFrameRate::fps23976, "23.976" },
        RawEntry<VideoFrameRate, std::string_view> { VideoFrameRate::fps24, "24" },
        RawEntry<VideoFrameRate, std::string_view> { VideoFrameRate::fps25, "25" },
        RawEntry<VideoFrameRate, std::string_view> { VideoFrameRate::fps2997, "29.97" },
        RawEntry<VideoFrameRate, std::string_view> { VideoFrameRate::fps30, "30" },
        RawEntry<VideoFrameRate, std::string_view> { VideoFrameRate::fps50, "50" },
        RawEntry<VideoFrameRate, std::string_view> { VideoFrameRate::fps5994, "59.94" },
        RawEntry<VideoFrameRate, std::string_view> { VideoFrameRate::fps60, "60" },
    };
};

// "Source", or the raw value followed by " fps".
QString displayName(VideoFrameRate rate);
// Frames per second; 0 for source.
double numericValue(VideoFrameRate rate);
// One frame's duration (1001/30000 for 29.97); the invalid time for source.
platform::media::MediaTime frameDuration(VideoFrameRate rate);
FrameRateCategory category(VideoFrameRate rate);

// The listed rate equal to `fps` rounded to three decimals, else source.
VideoFrameRate videoFrameRateFromNumeric(double fps);

} // namespace ConversionEngine
