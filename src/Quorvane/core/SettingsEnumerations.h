#pragma once

#include "Quorvane/core/RawValue.h"

#include <QList>
#include <QString>

#include <array>
#include <utility>

// The application's own settings vocabulary. It parallels the engine's
// enumerations of the same names, but several raw values differ between the
// two layers ("H.265" here, "HEVC" there; "caf" here, "CAF" there; kilobits
// here, bits there), so values only ever cross to the engine case by case
// (SettingsMapping), never through their raw values.
namespace Quorvane
{

enum class VideoFormat { mp4, mov };
enum class AudioFormat { aiff, wav, m4a, caf };
enum class VideoCodec { h264, h265, prores422, prores4444 };
// Where a resolution is optional, no value means the source size.
enum class VideoResolution { p720, p1080, p2160 };
// The quality-mode choice offered to the user.
enum class QualityModeType { constant };
enum class ExportQualityPreset { highest, high, medium, low };
// The user's choice for the sound of a video output; carried along but not
// acted on by the batch converter.
enum class AudioHandlingMode { passthrough, reencode };
enum class AudioCodec { aac, alac, pcm, heAac, heAacV2 };
enum class SampleRate { rate44100, rate48000, rate96000 };
enum class BitDepth { depth16 = 16, depth24 = 24 };
// Raw value: kilobits per second.
enum class AudioBitrate {
    kbps16,
    kbps24,
    kbps32,
    kbps48,
    kbps64,
    kbps128,
    kbps192,
    kbps256,
    kbps320
};

template <> struct RawValueTable<VideoFormat> {
    static constexpr std::array<std::pair<VideoFormat, const char*>, 2> entries { {
        { VideoFormat::mp4, "MP4" },
        { VideoFormat::mov, "MOV" },
    } };
};

template <> struct RawValueTable<AudioFormat> {
    static constexpr std::array<std::pair<AudioFormat, const char*>, 4> entries { {
        { AudioFormat::aiff, "aiff" },
        { AudioFormat::wav, "wav" },
        { AudioFormat::m4a, "m4a" },
        { AudioFormat::caf, "caf" },
    } };
};

template <> struct RawValueTable<VideoCodec> {
    static constexpr std::array<std::pair<VideoCodec, const char*>, 4> entries { {
        { VideoCodec::h264, "H.264" },
        { VideoCodec::h265, "H.265" },
        { VideoCodec::prores422, "ProRes 422" },
        { VideoCodec::prores4444, "ProRes 4444" },
    } };
};

template <> struct RawValueTable<VideoResolution> {
    static constexpr std::array<std::pair<VideoResolution, const char*>, 3> entries { {
        { VideoResolution::p720, "720p" },
        { VideoResolution::p1080, "1080p" },
        { VideoResolution::p2160, "4K" },
    } };
};

template <> struct RawValueTable<QualityModeType> {
    static constexpr std::array<std::pair<QualityModeType, const char*>, 1> entries { {
        { QualityModeType::constant, "Constant Quality (CRF)" },
    } };
};

template <> struct RawValueTable<ExportQualityPreset> {
    static constexpr std::array<std::pair<ExportQualityPreset, const char*>, 4> entries { {
        { ExportQualityPreset::highest, "Highest" },
        { ExportQualityPreset::high, "High" },
        { ExportQualityPreset::medium, "Medium" },
        { ExportQualityPreset::low, "Low" },
    } };
};

template <> struct RawValueTable<AudioHandlingMode> {
    static constexpr std::array<std::pair<AudioHandlingMode, const char*>, 2> entries { {
        { AudioHandlingMode::passthrough, "passthrough" },
        { AudioHandlingMode::reencode, "reencode" },
    } };
};

template <> struct RawValueTable<AudioCodec> {
    static constexpr std::array<std::pair<AudioCodec, const char*>, 5> entries { {
        { AudioCodec::aac, "AAC" },
        { AudioCodec::alac, "ALAC" },
        { AudioCodec::pcm, "PCM" },
        { AudioCodec::heAac, "HE-AAC" },
        { AudioCodec::heAacV2, "HE-AAC v2" },
    } };
};

template <> struct RawValueTable<SampleRate> {
    static constexpr std::array<std::pair<SampleRate, const char*>, 3> entries { {
        { SampleRate::rate44100, "44.1 kHz" },
        { SampleRate::rate48000, "48 kHz" },
        { SampleRate::rate96000, "96 kHz" },
    } };
};

template <> struct RawValueTable<BitDepth> {
    static constexpr std::array<std::pair<BitDepth, int>, 2> entries { {
        { BitDepth::depth16, 16 },
        { BitDepth::depth24, 24 },
    } };
};

template <> struct RawValueTable<AudioBitrate> {
    static constexpr std::array<std::pair<AudioBitrate, int>, 9> entries { {
        { AudioBitrate::kbps16, 16 },
        { AudioBitrate::kbps24, 24 },
        { AudioBitrate::kbps32, 32 },
        { AudioBitrate::kbps48, 48 },
        { AudioBitrate::kbps64, 64 },
        { AudioBitrate::kbps128, 128 },
        { AudioBitrate::kbps192, 192 },
        { AudioBitrate::kbps256, 256 },
        { AudioBitrate::kbps320, 320 },
    } };
};

// The name of the case in code ("h264", "h265", ...), as diagnostics print it.
QString caseName(VideoCodec codec);

// What the main window shows for each audio-handling choice
// ("Passthrough", "Re-encode").
QString displayName(AudioHandlingMode mode);

// Whether `list` holds a rate with the same kilobit figure as `bitrate`.
bool audioBitrateListContains(AudioBitrate bitrate, const QList<AudioBitrate>& list);

} // namespace Quorvane
