#pragma once

#include "ConversionEngine/settings/RawValue.h"

namespace ConversionEngine
{

// How a picture is fitted to a named size.
enum class ResolutionMode { fit, crop };

template <> struct RawValues<ResolutionMode> {
    static constexpr std::array table {
        RawEntry<ResolutionMode, std::string_view> { ResolutionMode::fit, "Fit" },
        RawEntry<ResolutionMode, std::string_view> { ResolutionMode::crop, "Crop" },
    };
};

} // namespace ConversionEngine
