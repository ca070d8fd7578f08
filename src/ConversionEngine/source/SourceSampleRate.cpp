/*
 * Checks an audio track's stated sample rate, returning or throwing the refusal.
 */
#include "ConversionEngine/source/SourceSampleRate.h"

namespace ConversionEngine::SourceSampleRate
{

std::optional<ConversionError> refusal(const platform::media::AssetTrack& track)
{
    // A rate of 0 or below is left to the reader; 999 Hz is refused, 1000 Hz accepted.
    if (track.sampleRate <= 0 || track.sampleRate >= lowestPlausible)
        return std::nullopt;
    return ConversionError::invalidFileStructure(
        QStringLiteral("Audio sample rate of %1 Hz is below the lowest of any audio file (%2 Hz)")
            .arg(track.sampleRate)
            .arg(lowestPlausible));
}

void check(const platform::media::AssetTrack& track)
{
    if (std::optional<ConversionError> error = refusal(track))
        throw *error;
}

} // namespace ConversionEngine::SourceSampleRate
