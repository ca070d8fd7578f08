#pragma once

#include "ConversionEngine/progress/EnhancedProgressTracker.h"
#include "ConversionEngine/settings/QualityMode.h"
#include "ConversionEngine/video/AssetWriterPipeline.h"

namespace ConversionEngine
{

// The CRF a conversion runs with: a constant-quality request's own value (not
// clamped here), 23 for every bit-rate mode. Prints the choice.
int settleCrf(const QualityMode& qualityMode);

// The file work of one video conversion, on the converter's worker: opens
// the input, makes sure it has a video track, settles the CRF and runs the
// asset-writer pipeline, moving the tracker from 0.05 to 0.15 on the way.
// Throws what the pipeline throws; errors of opening the input (a file that
// is no media file) pass unchanged as MediaException.
void runVideoConversion(const VideoConversionRequest& request, EnhancedProgressTracker& tracker);

} // namespace ConversionEngine
