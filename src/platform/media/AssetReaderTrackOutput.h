#pragma once

#include "platform/media/AssetReaderOutput.h"
#include "platform/media/OutputSettings.h"

namespace platform::media
{

// Decoded samples of one track: interleaved PCM for an audio track, frames
// for a video track, converted to what the settings ask for.
class AssetReaderTrackOutput : public AssetReaderOutput
{
public:
    static std::shared_ptr<AssetReaderTrackOutput> audio(
        const AssetTrack& track, const AudioOutputSettings& settings = {});
    static std::shared_ptr<AssetReaderTrackOutput> video(
        const AssetTrack& track, const VideoOutputSettings& settings = {});

private:
    using AssetReaderOutput::AssetReaderOutput;
};

} // namespace platform::media
