#pragma once

#include "ConversionEngine/settings/RawValue.h"

#include <QString>

namespace ConversionEngine
{

// The kind of media a file holds.
enum class MediaType { video, audio, unknown };

template <> struct RawValues<MediaType> {
    static constexpr std::array table {
        RawEntry<MediaType, std::string_view> { MediaType::video, "Video" },
        RawEntry<MediaType, std::string_view> { MediaType::audio, "Audio" },
        RawEntry<MediaType, std::string_view> { MediaType::unknown, "Unknown" },
    };
};

// The raw value itself.
QString displayName(MediaType type);
// A symbol-image name: "video.fill", "music.note", "questionmark.circle".
QString iconName(MediaType type);

} // namespace ConversionEngine
