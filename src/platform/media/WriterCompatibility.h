#pragma once

#include "platform/media/AssetFileType.h"
#include "platform/media/AssetTrack.h"
#include "platform/media/AudioOutputSettings.h"
#include "platform/media/MediaError.h"
#include "platform/media/VideoOutputSettings.h"

#include <optional>

namespace platform::media
{

// Why an input with these settings cannot go into a file of this type, or
// nothing when it can. Refused are settings out of range and every pairing
// that would give a file no decoder reads (AAC in WAV, AIFF or CAF; PCM in
// MP4 or M4A; ProRes in MP4; any video in an audio container), and audio
// its encoder cannot code (see audioEncoderProblem).
std::optional<MediaError> audioInputProblem(
    AssetFileType fileType, const AudioOutputSettings& settings);
std::optional<MediaError> videoInputProblem(
    AssetFileType fileType, const VideoOutputSettings& settings);

// Why `track`'s packets cannot be copied unchanged into a file of this type,
// or nothing when they can: a track without its stream's parameters, a
// pairing the rules above refuse for the same codec, or one the container's
// muxer refuses.
std::optional<MediaError> passthroughProblem(AssetFileType fileType, const AssetTrack& track);

} // namespace platform::media
