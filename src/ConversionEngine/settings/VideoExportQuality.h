#pragma once

#include "ConversionEngine/settings/RawValue.h"

#include <QString>

namespace ConversionEngine
{

// The quality of the export-session route.
enum class VideoExportQuality { highest, high, medium, low };

template <> struct RawValues<VideoExportQuality> {
    static constexpr std::array table {
        RawEntry<VideoExportQuality, std::string_view> { VideoExportQuality::highest, "Highest" },
        RawEntry<VideoExportQuality, std::string_view> { VideoExportQuality::high, "High" },
        RawEntry<VideoExportQuality, std::string_view> { VideoExportQuality::medium, "Medium" },
        RawEntry<VideoExportQuality, std::string_view> { VideoExportQuality::low, "Low" },
    };
};

// The name of the export preset, an opaque text. `high` names the 1920x1080
// size preset, not a quality preset.
QString exportPreset(VideoExportQuality quality);

} // namespace ConversionEngine
