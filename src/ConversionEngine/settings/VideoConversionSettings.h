#pragma once

#include "ConversionEngine/settings/QualityMode.h"
#include "ConversionEngine/settings/ResolutionMode.h"
#include "ConversionEngine/settings/VideoCodec.h"
#include "ConversionEngine/settings/VideoExportQuality.h"
#include "ConversionEngine/settings/VideoFormat.h"
#include "ConversionEngine/settings/VideoFrameRate.h"
#include "ConversionEngine/settings/VideoResolution.h"
#include "ConversionEngine/settings/VideoSoundSettings.h"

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
