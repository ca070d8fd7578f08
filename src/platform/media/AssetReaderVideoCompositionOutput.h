#pragma once

#include "platform/media/AssetReaderOutput.h"
#include "platform/media/MediaTime.h"

extern "C" {
#include <libavutil/pixfmt.h>
}

namespace platform::media
{

// How a composition renders a video track.
struct VideoCompositionSettings {
    int renderWidth = 0;
    int renderHeight = 0;
    MediaTime frameDuration; // the output grid: one frame every frameDuration
    MediaTime duration; // frames cover [0, duration)
    AVPixelFormat pixelFormat = AV_PIX_FMT_BGRA;
    // Uniform scale of the stored picture, placed at the canvas's top-left
    // corner; the rest of the canvas is black. 0 fits the picture into the canvas.
    double scale = 0;
};

// Frames of a video track rendered on a fixed time grid: at every multiple
// of the frame duration, the latest decoded frame whose time is not later,
// scaled onto a canvas of the render size. Frames between grid points are
// dropped and a frame that lasts several grid points is repeated; nothing
// is blended.
class AssetReaderVideoCompositionOutput : public AssetReaderOutput
{
public:
    // Throws std::invalid_argument for a non-video track or empty settings.
    static std::shared_ptr<AssetReaderVideoCompositionOutput> create(
        const AssetTrack& track, const VideoCompositionSettings& settings);

private:
    using AssetReaderOutput::AssetReaderOutput;
};

} // namespace platform::media
