#pragma once

#include "ConversionEngine/settings/VideoFrameRate.h"

namespace ConversionEngine
{

// How a conversion treats the frame rate, fixed for its whole run.
enum class FrameRateMode {
    keepSource, // frames pass at their own times
    upsampling, // a higher rate: frames are repeated on the output grid
    downsampling, // a lower or equal rate: the grid picks frames, dropping the rest
};

// Compares the requested rate with the source track's nominal rate (0 when
// the track reports none, so any requested rate up-samples) in double
// precision, and prints the decision unless the source rate is kept. An
// equal rate is down-sampled, which re-times the frames onto the grid.
FrameRateMode decideFrameRateMode(VideoFrameRate requested, float sourceNominalRate);

// Reports how the frames will be scheduled, once the output size is known;
// nothing when the source rate is kept.
void announceFrameRateSchedule(FrameRateMode mode, int width, int height, VideoFrameRate requested);

} // namespace ConversionEngine
