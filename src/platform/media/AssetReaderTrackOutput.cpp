/*
 * Factories that pair a track with a decoder. The audio and video factories check the track's kind
 * and pass on their settings; the packets factory takes either kind. Each uses new because the
 * constructor is not public.
 */
#include "platform/media/AssetReaderTrackOutput.h"

#include "platform/media/AudioTrackDecoder.h"
#include "platform/media/PacketTrackDecoder.h"
#include "platform/media/VideoTrackDecoder.h"

#include <stdexcept>

namespace platform::media
{

std::shared_ptr<AssetReaderTrackOutput> AssetReaderTrackOutput::audio(
    const AssetTrack& track, const AudioReadSettings& settings)
{
    // Throws before any decoder is built, so a wrong track kind never reaches a reader.
    if (!track.isAudio())
        throw std::invalid_argument("an audio output needs an audio track");
    return std::shared_ptr<AssetReaderTrackOutput>(new AssetReaderTrackOutput(
        track, std::make_unique<AudioTrackDecoder>(track.streamIndex, settings)));
}

std::shared_ptr<AssetReaderTrackOutput> AssetReaderTrackOutput::video(
    const AssetTrack& track, const VideoReadSettings& settings)
{
    if (!track.isVideo())
        throw std::invalid_argument("a video output needs a video track");
    return std::shared_ptr<AssetReaderTrackOutput>(new AssetReaderTrackOutput(
        track, std::make_unique<VideoTrackDecoder>(track.streamIndex, settings)));
}

// No kind check: packets of an audio or a video track are passed on unchanged.
std::shared_ptr<AssetReaderTrackOutput> AssetReaderTrackOutput::packets(const AssetTrack& track)
{
    return std::shared_ptr<AssetReaderTrackOutput>(
        new AssetReaderTrackOutput(track, std::make_unique<PacketTrackDecoder>(track.streamIndex)));
}

} // namespace platform::media
