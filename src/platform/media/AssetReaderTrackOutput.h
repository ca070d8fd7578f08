#pragma once

#include "platform/media/AssetReaderOutput.h"
#include "platform/media/ReadSettings.h"

namespace platform::media
{

// Decoded samples of one track: interleaved PCM for an audio track, frames
// for a video track, converted to what the settings ask for.
class AssetReaderTrackOutput : public AssetReaderOutput
{
public:
    static std::shared_ptr<AssetReaderTrackOutput> audio(
        const AssetTrack& track, const AudioReadSettings& settings = {});
    static std::shared_ptr<AssetReaderTrackOutput> video(
        const AssetTrack& track, const VideoReadSettings& settings = {});

private:
    using AssetReaderOutput::AssetReaderOutput;
};

} // namespace platform::media
