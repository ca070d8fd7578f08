#pragma once

#include "ConversionEngine/errors/ConversionError.h"
#include "platform/media/AssetTrack.h"

#include <optional>

namespace ConversionEngine
{

// Refuses audio whose header states a sample rate no audio file has. Such a
// header lies (or is damaged), and believing it costs without bound:
// resampling a 2 Hz track to 44.1 kHz turns each of its samples into 22,050,
// so a 5 KB file becomes gigabytes of samples to read and measure.
namespace SourceSampleRate
{

// Below any rate sound is recorded at (the telephone's is 8,000 Hz, the
// lowest of the common ones), far above one a header's fault yields.
inline constexpr int lowestPlausible = 1000;

// invalidFileStructure("Audio sample rate of 2 Hz is below the lowest of any
// audio file (1000 Hz)") for a track that states a rate below
// lowestPlausible; nothing for any other track, and for one that states no
// rate (0), which the reader refuses in its own words.
std::optional<ConversionError> refusal(const platform::media::AssetTrack& track);

// Throws refusal(track), if any.
void check(const platform::media::AssetTrack& track);

} // namespace SourceSampleRate

} // namespace ConversionEngine
