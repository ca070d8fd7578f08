#pragma once

#include "ConversionEngine/QualityMode.h"
#include "ConversionEngine/ResolutionMode.h"
#include "ConversionEngine/VideoCodec.h"
#include "ConversionEngine/VideoExportQuality.h"
#include "ConversionEngine/VideoFormat.h"
#include "ConversionEngine/VideoFrameRate.h"
#include "ConversionEngine/VideoResolution.h"
#include "ConversionEngine/VideoSoundSettings.h"

#include <optional>

namespace ConversionEngine
{

// One video output's choices, handed to the video converter.
struct VideoConversionSettings {
    VideoFormat outputFormat;
    VideoCodec codec;
    std::optional<VideoResolution> resolution; // absent: keep the input's size
    ResolutionMode resolutionMode;
    VideoFrameRate frameRate; // source keeps the input's rate
    QualityMode qualityMode;
    VideoExportQuality exportQuality;
    VideoSoundSettings sound = {};
};

} // namespace ConversionEngine
