#pragma once

#include "ConversionEngine/settings/AudioLevelPreset.h"
#include "ConversionEngine/settings/AudioLevelTarget.h"
#include "ConversionEngine/settings/InterlacingHandlingMode.h"
#include "ConversionEngine/settings/VideoFrameRate.h"
#include "Quorvane/core/OutputFormat.h"
#include "Quorvane/core/QualityMode.h"
#include "Quorvane/core/SettingsEnumerations.h"

#include <optional>

// The main window's conversion choices for one batch, in the application's
// own vocabulary. The batch converter maps them onto the engine's settings
// (SettingsMapping) and names the outputs from them (OutputNaming).
namespace Quorvane
{

// The engine's types that the application uses directly.
using ConversionEngine::AudioLevelPreset;
using ConversionEngine::AudioLevelTarget;
using ConversionEngine::InterlacingHandlingMode;
using ConversionEngine::VideoFrameRate;

struct VideoSettings {
    VideoCodec codec = VideoCodec::h264;
    std::optional<VideoResolution> resolution; // absent: the source size
    VideoFrameRate frameRate = VideoFrameRate::source;
    QualityMode quality;

    bool operator==(const VideoSettings&) const = default;
};

struct AudioSettings {
    AudioCodec codec = AudioCodec::pcm;
    SampleRate sampleRate = SampleRate::rate48000;
    std::optional<BitDepth> bitDepth;
    std::optional<AudioBitrate> bitrate;

    bool operator==(const AudioSettings&) const = default;
};

struct ConversionSettings {
    OutputFormat outputFormat;
    VideoSettings videoSettings;
    AudioHandlingMode audioHandling = AudioHandlingMode::reencode; // a video output's sound
    AudioSettings audioSettings;
    InterlacingHandlingMode interlacingHandlingMode = InterlacingHandlingMode::keepOriginal;

    bool operator==(const ConversionSettings&) const = default;
};

struct FileOptions {
    bool includeSettingsInFilename = false; // add the settings text to each output name
    bool overwriteExisting = false; // replace existing outputs
    bool createSubfolders = false; // write into "Video/<container>" or "Audio/<container>"

    bool operator==(const FileOptions&) const = default;
};

} // namespace Quorvane
