#pragma once

#include "ConversionEngine/settings/RawValue.h"

#include <QString>

namespace ConversionEngine
{

// How sure an interlace detection is.
enum class InterlacingConfidence { certain, likely, uncertain, progressive };

template <> struct RawValues<InterlacingConfidence> {
    static constexpr std::array table {
        RawEntry<InterlacingConfidence, std::string_view> {
            InterlacingConfidence::certain, "Certain" },
        RawEntry<InterlacingConfidence, std::string_view> {
            InterlacingConfidence::likely, "Likely" },
        RawEntry<InterlacingConfidence, std::string_view> {
            InterlacingConfidence::uncertain, "Uncertain" },
        RawEntry<InterlacingConfidence, std::string_view> {
            InterlacingConfidence::progressive, "Progressive" },
    };
};

// The raw value itself.
QString displayName(InterlacingConfidence confidence);
// The name of the colour to show it in: "green", "yellow", "orange", "blue".
QString color(InterlacingConfidence confidence);

} // namespace ConversionEngine
