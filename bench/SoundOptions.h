#pragma once

#include "BenchVerb.h"

#include "ConversionEngine/settings/AudioSettings.h"

#include <QString>

#include <optional>

namespace bench
{

// The sound options of convert-audio and convert-video, in the engine's
// terms: --<codecKey> aac|alac|pcm|he-aac|he-aac-v2 (`fallbackCodec` when
// absent), --rate HZ, --depth 16|24, --bitrate BPS, --lufs T | --dbfs T.
// Fills `settings`; the reason when an option cannot be used.
std::optional<QString> readEngineSound(const Options& options, const QString& codecKey,
    const QString& fallbackCodec, ConversionEngine::AudioSettings& settings);

} // namespace bench
