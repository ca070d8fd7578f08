/*
 * Builds an output that renders a video track onto a fixed canvas and time grid, and refuses bad
 * input before any decoder exists.
 */
#include "platform/media/AssetReaderVideoCompositionOutput.h"

#include "platform/media/CompositionDecoder.h"

#include <stdexcept>

namespace platform::media
{

std::shared_ptr<AssetReaderVideoCompositionOutput> AssetReaderVideoCompositionOutput::create(
    const AssetTrack& track, const VideoCompositionSettings& settings)
{
    if (!track.isVideo())
        throw std::invalid_argument("a composition needs a video track");
    // A positive render size and a valid, positive frame duration are required; settings.duration
    // is not checked here.
    if (settings.renderWidth <= 0 || settings.renderHeight <= 0 || !settings.frameDuration.isValid()
        || settings.frameDuration.value <= 0)
        throw std::invalid_argument("a composition needs a render size and a frame duration");
    // The decoder gets the track's stored picture size along with the settings.
    return std::shared_ptr<AssetReaderVideoCompositionOutput>(
        new AssetReaderVideoCompositionOutput(track,
            std::make_unique<CompositionDecoder>(
                track.streamIndex, track.width, track.height, settings)));
}

} // namespace platform::media
