#pragma once

#include "ConversionEngine/video/VideoAudioSettings.h"
#include "ConversionEngine/video/VideoOutputSettings.h"
#include "platform/media/AssetTrack.h"
#include "platform/media/MediaTime.h"

#include <optional>

namespace ConversionEngine
{

// What the output settings need of the source's video track: the coded size
// of its first format description (or its natural size) and its colour texts.
SourceVideoFormat sourceVideoFormat(const platform::media::AssetTrack& track);

// The rate and channels of the audio track's first format description; none
// when the track has no description of its sound.
std::optional<SourceAudioFormat> sourceAudioFormat(const platform::media::AssetTrack& track);

// One frame of a track's nominal rate, for an output that keeps the source's
// rate: the exact duration of a listed rate (1001/30000 s for 29.97003), else
// the nearest tick of 1/90000 s; invalid when the track reports no rate.
platform::media::MediaTime sourceFrameDuration(float nominalFrameRate);

} // namespace ConversionEngine
