/*
 * Keeps a file's output format as either a video or an audio container, and derives from it a
 * picker label, the fixed list of offered formats and a hash that agrees with equality.
 */
#include "Quorvane/core/OutputFormat.h"

namespace Quorvane
{

std::optional<VideoFormat> OutputFormat::videoFormat() const
{
    if (const auto* format = std::get_if<VideoFormat>(&value_))
        return *format;
    return std::nullopt;
}

std::optional<AudioFormat> OutputFormat::audioFormat() const
{
    if (const auto* format = std::get_if<AudioFormat>(&value_))
        return *format;
    return std::nullopt;
}

QString OutputFormat::label() const
{
    if (const auto video = videoFormat())
        return QStringLiteral("Video (%1)").arg(rawValue(*video));
    // Reached only when the variant holds an audio format, so dereferencing audioFormat() here
    // always finds a value; only the audio raw text is uppercased.
    return QStringLiteral("Audio (%1)").arg(rawValue(*audioFormat()).toUpper());
}

std::array<OutputFormat, 6> OutputFormat::offeredValues()
{
    return { video(VideoFormat::mp4), video(VideoFormat::mov), audio(AudioFormat::aiff),
        audio(AudioFormat::wav), audio(AudioFormat::m4a), audio(AudioFormat::caf) };
}

size_t qHash(const OutputFormat& format, size_t seed) noexcept
{
    // The leading tag 0 or 1 keeps a video and an audio format whose enumerators share an integer
    // apart, matching operator==, which compares the held alternative first.
    if (const auto video = format.videoFormat())
        return qHashMulti(seed, 0, static_cast<int>(*video));
    return qHashMulti(seed, 1, static_cast<int>(*format.audioFormat()));
}

} // namespace Quorvane
