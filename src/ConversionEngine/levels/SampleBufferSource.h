#pragma once

#include "platform/media/SampleBuffer.h"

#include <functional>
#include <optional>

namespace ConversionEngine
{

// Where the level measurements take their audio from: each call hands out the
// next sample buffer of the track, or nothing once the track has no more
// (end of data, or a read error that ends the reading). Invalid buffers may
// come in between and are skipped. The audio converter binds this to its
// asset reader's track output (copyNextSampleBuffer).
using SampleBufferSource = std::function<std::optional<platform::media::SampleBuffer>()>;

} // namespace ConversionEngine
