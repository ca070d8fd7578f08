#pragma once

#include "Quorvane/core/SettingsEnumerations.h"

#include <QHashFunctions>
#include <QString>

#include <array>
#include <optional>
#include <variant>

namespace Quorvane
{

// What a file is converted to: a video container or an audio container. It
// decides which converter a file goes to.
class OutputFormat
{
public:
    // The main window's starting choice, audio WAV.
    OutputFormat() = default;

    static OutputFormat video(VideoFormat format) { return OutputFormat(format); }
    static OutputFormat audio(AudioFormat format) { return OutputFormat(format); }

    bool isVideo() const { return std::holds_alternative<VideoFormat>(value_); }
    bool isAudio() const { return std::holds_alternative<AudioFormat>(value_); }
    std::optional<VideoFormat> videoFormat() const;
    std::optional<AudioFormat> audioFormat() const;

    // The label the pickers show: "Video (MP4)", ..., "Audio (CAF)".
    QString label() const;

    // The six values the pickers offer, in their order.
    static std::array<OutputFormat, 6> offeredValues();

    bool operator==(const OutputFormat&) const = default;

private:
    explicit OutputFormat(VideoFormat format)
        : value_(format)
    {
    }
    explicit OutputFormat(AudioFormat format)
        : value_(format)
    {
    }

    std::variant<VideoFormat, AudioFormat> value_ { AudioFormat::wav };
};

size_t qHash(const OutputFormat& format, size_t seed = 0) noexcept;

} // namespace Quorvane
