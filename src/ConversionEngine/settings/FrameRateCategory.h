/*
 * Names the frame-rate families and gives each a text raw value that also serves as its display
 * name.
 */
#pragma once

#include "ConversionEngine/settings/RawValue.h"

#include <QString>

namespace ConversionEngine
{

// The broadcast family a frame rate belongs to.
enum class FrameRateCategory { source, cinema, pal, ntsc };

// fromRawValue matches exactly: "PAL" and "NTSC" are upper case while "Source" and "Cinema" are
// capitalised, so "pal" yields nothing.
template <> struct RawValues<FrameRateCategory> {
    static constexpr std::array table {
        RawEntry<FrameRateCategory, std::string_view> { FrameRateCategory::source, "Source" },
        RawEntry<FrameRateCategory, std::string_view> { FrameRateCategory::cinema, "Cinema" },
        RawEntry<FrameRateCategory, std::string_view> { FrameRateCategory::pal, "PAL" },
        RawEntry<FrameRateCategory, std::string_view> { FrameRateCategory::ntsc, "NTSC" },
    };
};

// The raw value itself.
inline QString displayName(FrameRateCategory category)
{
    return rawValue(category);
}

} // namespace ConversionEngine
