#pragma once

#include "Quorvane/core/ConversionSettings.h"

#include <QHashFunctions>
#include <QString>
#include <QUuid>

#include <optional>
#include <variant>

namespace Quorvane
{

// A named bundle of video output settings that the main window applies in one
// step. Equal when every field is equal; identified by `id`.
struct VideoPreset {
    QUuid id;
    QString name;
    OutputFormat outputFormat; // normally a video format
    VideoCodec videoCodec = VideoCodec::h264;
    std::optional<VideoResolution> resolution; // absent: the source size
    VideoFrameRate frameRate = VideoFrameRate::source;
    int crf = 23;
    AudioCodec audioCodec = AudioCodec::aac;
    std::optional<AudioBitrate> audioBitrate;
    SampleRate audioSampleRate = SampleRate::rate48000;
    std::optional<BitDepth> audioBitDepth;
    InterlacingHandlingMode interlacingHandlingMode = InterlacingHandlingMode::keepOriginal;
    AudioLevelTarget audioLevelProcessing;
    AudioLevelPreset selectedLUFSPreset = AudioLevelPreset::ebur128(); // shown with a LUFS target
    bool keepOriginalDate = false;
    bool writeDateToFilename = false;

    // The one-line summary beside the name in the preset picker: a fixed text
    // for the known preset names, otherwise built from container, size and codecs.
    QString presetSummary() const;

    bool operator==(const VideoPreset&) const = default;
};

// A named bundle of audio output settings.
struct AudioPreset {
    QUuid id;
    QString name;
    OutputFormat outputFormat; // normally an audio format
    AudioCodec audioCodec = AudioCodec::pcm;
    std::optional<AudioBitrate> audioBitrate;
    SampleRate audioSampleRate = SampleRate::rate48000;
    std::optional<BitDepth> audioBitDepth;
    AudioLevelTarget audioLevelProcessing;
    AudioLevelPreset selectedLUFSPreset = AudioLevelPreset::ebur128();
    bool keepOriginalDate = false;
    bool writeDateToFilename = false;

    QString presetSummary() const;

    bool operator==(const AudioPreset&) const = default;
};

// Either kind of preset: the element of the preset store's list.
class AnyPreset
{
public:
    AnyPreset(VideoPreset preset)
        : value_(std::move(preset))
    {
    }
    AnyPreset(AudioPreset preset)
        : value_(std::move(preset))
    {
    }
    static AnyPreset video(VideoPreset preset) { return AnyPreset(std::move(preset)); }
    static AnyPreset audio(AudioPreset preset) { return AnyPreset(std::move(preset)); }

    // The wrapped preset's identifier.
    QUuid id() const;
    QString name() const;
    QString presetSummary() const;

    bool isVideo() const { return std::holds_alternative<VideoPreset>(value_); }
    bool isAudio() const { return std::holds_alternative<AudioPreset>(value_); }
    const VideoPreset* videoPreset() const { return std::get_if<VideoPreset>(&value_); }
    const AudioPreset* audioPreset() const { return std::get_if<AudioPreset>(&value_); }

    bool operator==(const AnyPreset&) const = default;

private:
    std::variant<VideoPreset, AudioPreset> value_;
};

size_t qHash(const VideoPreset& preset, size_t seed = 0) noexcept;
size_t qHash(const AudioPreset& preset, size_t seed = 0) noexcept;
size_t qHash(const AnyPreset& preset, size_t seed = 0) noexcept;

} // namespace Quorvane
