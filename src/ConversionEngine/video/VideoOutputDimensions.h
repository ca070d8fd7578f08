#pragma once

#include "ConversionEngine/settings/VideoResolution.h"

#include <optional>

namespace ConversionEngine
{

// The picture size a video output is encoded at: whole, even, never 0.
struct VideoDimensions {
    int width = 0;
    int height = 0;

    bool operator==(const VideoDimensions&) const = default;
};

// Decides the output size from the size of the source's stored frames
// (rotation plays no part) and the requested resolution, and prints the
// decision on the console:
// - no resolution: the source size, each side made even by dropping its lowest bit;
// - a preset of the same size, or of the same aspect ratio within 0.001: the preset;
// - otherwise the preset's height and the source's aspect ratio, so a portrait
//   source at 1080p comes out 606 × 1080 and smaller sources are scaled up.
// A side that would end up 0 becomes 2. Throws
// ConversionError::invalidFileStructure("Invalid video dimensions") for a
// source side that is not finite, below 1 pixel, or a result too large to encode.
VideoDimensions outputDimensions(
    double sourceWidth, double sourceHeight, std::optional<VideoResolution> resolution);

} // namespace ConversionEngine
