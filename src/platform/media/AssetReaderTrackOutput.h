#pragma once

#include "platform/media/AssetReaderOutput.h"
#include "platform/media/ReadSettings.h"

namespace platform::media
{

// Decoded samples of one track: interleaved PCM for an audio track, frames
// for a video track, converted to what the settings ask for. Or the track's
// compressed packets as they are, for a writer that copies them.
class AssetReaderTrackOutput : public AssetReaderOutput
{
public:
    static std::shared_ptr<AssetReaderTrackOutput> audio(
        const AssetTrack& track, const AudioReadSettings& settings = {});
    static std::shared_ptr<AssetReaderTrackOutput> video(
        const AssetTrack& track, const VideoReadSettings& settings = {});
    // Packet buffers (SampleBuffer::Kind::Packet), one per packet of the
    // track, unchanged. Their presentation and decode times are on the same
    // timeline as the decoded outputs of the same reader, so they interleave
    // with decoded frames by time.
    static std::shared_ptr<AssetReaderTrackOutput> packets(const AssetTrack& track);

private:
    using AssetReaderOutput::AssetReaderOutput;
};

} // namespace platform::media
