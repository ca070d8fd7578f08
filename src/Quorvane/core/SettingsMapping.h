#pragma once

#include "ConversionEngine/settings/AudioFormat.h"
#include "ConversionEngine/settings/AudioSettings.h"
#include "ConversionEngine/settings/VideoConversionSettings.h"
#include "Quorvane/core/ConversionSettings.h"

#include <QString>

// Translation of the application's settings into the engine's, just before
// each engine call. Every value goes case by case to its engine counterpart:
// the two layers' raw values differ ("H.265" is the engine's "HEVC", "caf" its
// "CAF", 128 kbps its 128000), so raw values are never used to cross over.
// None of these can fail.
namespace Quorvane::SettingsMapping
{

ConversionEngine::VideoFormat toEngine(VideoFormat format);
ConversionEngine::VideoCodec toEngine(VideoCodec codec);
ConversionEngine::VideoResolution toEngine(VideoResolution resolution);
ConversionEngine::QualityMode toEngine(const QualityMode& quality);
ConversionEngine::AudioFormat toEngine(AudioFormat format);
ConversionEngine::AudioCodec toEngine(AudioCodec codec);
ConversionEngine::SampleRate toEngine(SampleRate rate);
ConversionEngine::BitDepth toEngine(BitDepth depth);
ConversionEngine::AudioBitrate toEngine(AudioBitrate bitrate);

// The engine settings of a video output: container, codec, size, frame rate
// and quality from `settings`; always fitted and at the highest export
// quality. Writes the "🔍 mapVideoSettings called:" console lines.
ConversionEngine::VideoConversionSettings mapVideoSettings(
    const VideoSettings& settings, VideoFormat container);

// The sound of a video output: the source's packets copied under
// passthrough; otherwise encoded as `settings` say, at `levelTarget`.
ConversionEngine::VideoSoundSettings mapVideoSound(
    AudioHandlingMode handling, const AudioSettings& settings, const AudioLevelTarget& levelTarget);

// The engine settings of an audio output, with the level target unchanged.
ConversionEngine::AudioSettings mapAudioSettings(
    const AudioSettings& settings, const AudioLevelTarget& levelTarget);

// The engine container of an audio output.
ConversionEngine::AudioFormat mapAudioFormat(AudioFormat format);

// The output's extension in lower case: "mp4", "mov", "aiff", "wav", "m4a", "caf".
QString fileExtension(const OutputFormat& format);

} // namespace Quorvane::SettingsMapping
