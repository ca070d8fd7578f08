#pragma once

#include "BenchVerb.h"

#include "ConversionEngine/settings/DeinterlacingSettings.h"

#include <QString>

#include <optional>

namespace bench
{

// --interlacing make-progressive|keep-original (default make-progressive, the
// window's default): true for make-progressive; none for an unknown value.
std::optional<bool> makeProgressiveOption(const Options& options);

// The deinterlacing the main window attaches to a file: YADIF when its first
// video stream is interlaced, none otherwise (or when it cannot be read).
std::optional<ConversionEngine::DeinterlacingSettings> windowDeinterlacing(const QString& path);

} // namespace bench
