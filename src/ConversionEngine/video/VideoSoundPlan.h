#pragma once

#include "ConversionEngine/settings/AudioLevelTarget.h"
#include "ConversionEngine/settings/VideoSoundSettings.h"
#include "platform/media/AssetTrack.h"
#include "platform/media/AssetWriter.h"
#include "platform/media/AudioOutputSettings.h"

namespace ConversionEngine
{

// What a video output does with the source's sound, settled before the
// writer starts: copy its packets, or encode it with these settings at this
// level target.
struct VideoSoundPlan {
    bool copyPackets = false;
    platform::media::AudioOutputSettings encoding; // unused when copying
    AudioLevelTarget levelTarget = AudioLevelTarget::none();
};

// Decides the sound of a video output written by `writer` from `track`:
// - passthrough copies the packets when the container can hold the codec;
//   otherwise the default AAC, with a ⚠️ console line saying why;
// - a chosen encoding is made as for an audio output (the chosen rate for a
//   source at 44.1, 48 or 96 kHz, and also at 22.05 or 88.2 kHz, which an
//   audio output keeps; the source's channels, depth or bit rate, fitted to
//   what the encoder can code) with its level target; a codec the
//   container cannot hold gives way to the default AAC with a console line,
//   and HE-AAC settings that cannot be coded at all throw
//   ConversionError::conversionFailed before any file exists;
// - otherwise AAC at 128 kbit/s per channel, up to six channels.
// Prints the "🎵 Source Audio" and "🎵 Output Audio" lines.
VideoSoundPlan planVideoSound(const platform::media::AssetWriter& writer,
    const platform::media::AssetTrack& track, const VideoSoundSettings& sound);

} // namespace ConversionEngine
