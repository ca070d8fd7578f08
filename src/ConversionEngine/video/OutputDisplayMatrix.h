#pragma once

#include "platform/media/AssetTrack.h"
#include "platform/media/VideoOutputSettings.h"

#include <optional>

namespace ConversionEngine
{

// The display matrix of a video output whose source track shows its stored
// pictures through `source` (its preferred transform). Pixels are never
// rotated: the output keeps the stored orientation and carries the source's
// turn (and any mirroring) unchanged. A source that placed the turned picture
// back at the origin with a translation gets the translation of the output's
// own size, so scaled outputs still land at the origin. None for a source
// shown as stored.
std::optional<platform::media::DisplayMatrix> outputDisplayMatrix(
    const platform::media::AffineTransform& source, int outputWidth, int outputHeight);

} // namespace ConversionEngine
