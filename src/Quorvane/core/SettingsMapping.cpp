/*
 * Translates the application's settings into the conversion engine's types one case at a time,
 * because the two layers' raw values differ. Each toEngine switch ends with a fallback that is
 * reached only for a value outside the declared cases. mapVideoSettings logs its input to the
 * console on every call and fixes the fit mode and the highest export quality. The audio mapping
 * converts optional fields only when they are set, and fileExtension lower-cases the container's
 * raw value.
 */
#include "Quorvane/core/SettingsMapping.h"

#include "platform/foundation/Console.h"

namespace Quorvane::SettingsMapping
{

using platform::foundation::Console;
namespace engine = ConversionEngine;

engine::VideoFormat toEngine(VideoFormat format)
{
    switch (format) {
    case VideoFormat::mp4:
        return engine::VideoFormat::mp4;
    case VideoFormat::mov:
        return engine::VideoFormat::mov;
    }
    // The fallback differs from function to function: here mp4, elsewhere h264, hd1080, wav, pcm,
    // 48 kHz, 24-bit or 256 kbps.
    return engine::VideoFormat::mp4;
}

engine::VideoCodec toEngine(VideoCodec codec)
{
    switch (codec) {
    case VideoCodec::h264:
        return engine::VideoCodec::h264;
    case VideoCodec::h265:
        // The application's "H.265" and the engine's "HEVC" name the same codec, so only this
        // switch links the two.
        return engine::VideoCodec::hevc;
    case VideoCodec::prores422:
        return engine::VideoCodec::prores422;
    case VideoCodec::prores4444:
        return engine::VideoCodec::prores4444;
    }
    return engine::VideoCodec::h264;
}

// For example, p2160, shown as "4K" in the application, becomes the engine's uhd4k.
engine::VideoResolution toEngine(VideoResolution resolution)
{
    switch (resolution) {
    case VideoResolution::p720:
        return engine::VideoResolution::hd720;
    case VideoResolution::p1080:
        return engine::VideoResolution::hd1080;
    case VideoResolution::p2160:
        return engine::VideoResolution::uhd4k;
    }
    return engine::VideoResolution::hd1080;
}

engine::QualityMode toEngine(const QualityMode& quality)
{
    // Numbers pass through unchanged in bits per second. Every branch yields an
    // engine::QualityMode, which gives std::visit the single return type it requires.
    return std::visit(
        [](const auto& mode) {
            using T = std::decay_t<decltype(mode)>;
            if constexpr (std::is_same_v<T, QualityMode::Constant>)
                return engine::QualityMode::constant(mode.crf);
            else if constexpr (std::is_same_v<T, QualityMode::AverageBitrate>)
                return engine::QualityMode::averageBitrate(mode.bitrate);
            else if constexpr (std::is_same_v<T, QualityMode::VariableBitrate>)
                return engine::QualityMode::variableBitrate(mode.min, mode.max);
            else
                return engine::QualityMode::twoPassVBR(mode.target, mode.min, mode.max);
        },
        quality.value());
}

engine::AudioFormat toEngine(AudioFormat format)
{
    switch (format) {
    case AudioFormat::aiff:
        return engine::AudioFormat::aiff;
    case AudioFormat::wav:
        return engine::AudioFormat::wav;
    case AudioFormat::m4a:
        return engine::AudioFormat::m4a;
    case AudioFormat::caf:
        return engine::AudioFormat::caf;
    }
    return engine::AudioFormat::wav;
}

engine::AudioCodec toEngine(AudioCodec codec)
{
    switch (codec) {
    case AudioCodec::aac:
        return engine::AudioCodec::aac;
    case AudioCodec::alac:
        return engine::AudioCodec::alac;
    case AudioCodec::pcm:
        return engine::AudioCodec::pcm;
    case AudioCodec::heAac:
        return engine::AudioCodec::heAac;
    case AudioCodec::heAacV2:
        return engine::AudioCodec::heAacV2;
    }
    return engine::AudioCodec::pcm;
}

engine::SampleRate toEngine(SampleRate rate)
{
    switch (rate) {
    case SampleRate::rate44100:
        return engine::SampleRate::rate44100;
    case SampleRate::rate48000:
        return engine::SampleRate::rate48000;
    case SampleRate::rate96000:
        return engine::SampleRate::rate96000;
    }
    return engine::SampleRate::rate48000;
}

engine::BitDepth toEngine(BitDepth depth)
{
    switch (depth) {
    case BitDepth::depth16:
        return engine::BitDepth::depth16;
    case BitDepth::depth24:
        return engine::BitDepth::depth24;
    }
    return engine::BitDepth::depth24;
}

// Each case maps by name, kbps24 to kbps24. The integer 24 is never handed over, because the
// engine counts bits, not kilobits.
engine::AudioBitrate toEngine(AudioBitrate bitrate)
{
    switch (bitrate) {
    case AudioBitrate::kbps16:
        return engine::AudioBitrate::kbps16;
    case AudioBitrate::kbps24:
        return engine::AudioBitrate::kbps24;
    case AudioBitrate::kbps32:
        return engine::AudioBitrate::kbps32;
    case AudioBitrate::kbps48:
        return engine::AudioBitrate::kbps48;
    case AudioBitrate::kbps64:
        return engine::AudioBitrate::kbps64;
    case AudioBitrate::kbps128:
        return engine::AudioBitrate::kbps128;
    case AudioBitrate::kbps192:
        return engine::AudioBitrate::kbps192;
    case AudioBitrate::kbps256:
        return engine::AudioBitrate::kbps256;
    case AudioBitrate::kbps320:
        return engine::AudioBitrate::kbps320;
    }
    return engine::AudioBitrate::kbps256;
}

engine::VideoConversionSettings mapVideoSettings(
    const VideoSettings& settings, VideoFormat container)
{
    // Every call writes these diagnostic lines to the console, with "nil" for an absent
    // resolution.
    const QString nil = QStringLiteral("nil");
    Console::line(QStringLiteral("🔍 mapVideoSettings called:"));
    Console::line(QStringLiteral("   settings.resolution: ")
        + (settings.resolution ? rawValue(*settings.resolution) : nil));
    Console::line(QStringLiteral("   settings.codec: ") + caseName(settings.codec));

    // An absent resolution stays absent, which the engine receives as the source size.
    std::optional<engine::VideoResolution> resolution;
    if (settings.resolution) {
        resolution = toEngine(*settings.resolution);
        Console::line(QStringLiteral("   Mapping resolution: ") + rawValue(*settings.resolution)
            + QStringLiteral(" -> ") + engine::rawValue(*resolution));
    }
    Console::line(QStringLiteral("   Mapped resolution: ")
        + (resolution ? engine::rawValue(*resolution) : nil));

    // The fit mode and the highest export quality are fixed here, whatever the settings hold.
    return engine::VideoConversionSettings {
        toEngine(container),
        toEngine(settings.codec),
        resolution,
        engine::ResolutionMode::fit,
        settings.frameRate,
        toEngine(settings.quality),
        engine::VideoExportQuality::highest,
    };
}

engine::AudioSettings mapAudioSettings(
    const AudioSettings& settings, const AudioLevelTarget& levelTarget)
{
    // Bit depth and bitrate are converted only when set, so an unset value reaches the engine as
    // absent.
    std::optional<engine::BitDepth> bitDepth;
    if (settings.bitDepth)
        bitDepth = toEngine(*settings.bitDepth);
    std::optional<engine::AudioBitrate> bitrate;
    if (settings.bitrate)
        bitrate = toEngine(*settings.bitrate);
    return engine::AudioSettings { toEngine(settings.codec), toEngine(settings.sampleRate),
        bitDepth, bitrate, levelTarget };
}

engine::VideoSoundSettings mapVideoSound(
    AudioHandlingMode handling, const AudioSettings& settings, const AudioLevelTarget& levelTarget)
{
    // Passthrough sends no audio settings, so `settings` and `levelTarget` go unused. Any other
    // mode re-encodes with the mapped settings.
    if (handling == AudioHandlingMode::passthrough)
        return engine::VideoSoundSettings { true, std::nullopt };
    return engine::VideoSoundSettings { false, mapAudioSettings(settings, levelTarget) };
}

engine::AudioFormat mapAudioFormat(AudioFormat format)
{
    return toEngine(format);
}

QString fileExtension(const OutputFormat& format)
{
    // "MP4" becomes "mp4". An output format that is not video must hold an audio format, because
    // it is dereferenced below without a check.
    if (const auto video = format.videoFormat())
        return rawValue(*video).toLower();
    return rawValue(*format.audioFormat()).toLower();
}

} // namespace Quorvane::SettingsMapping
