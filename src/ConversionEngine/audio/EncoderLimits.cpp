/*
 * fit adjusts output settings in a fixed order. First it turns mono HE-AAC v2 into HE-AAC, so
 * every later check and message names the codec actually written. Next it falls back from a kept
 * source rate to the chosen rate, but only when the chosen one can be coded. Last it moves the AAC
 * or HE-AAC bit rate at the final rate and channel count. Each change adds one warning line.
 * refusal prefers the encoder's own problem text.
 */
#include "ConversionEngine/audio/EncoderLimits.h"

#include "platform/media/AudioEncoder.h"
#include "platform/media/heaac/HeAacAudioEncoder.h"
#include "platform/media/heaac/HeAacStreamPlan.h"

#include <algorithm>
#include <array>

namespace ConversionEngine::EncoderLimits
{

using platform::media::AudioCodec;
using platform::media::AudioOutputSettings;

namespace
{

// The sampling rates an AAC stream can signal, which FFmpeg's encoder codes.
constexpr std::array<int, 13> kAacRates { 96000, 88200, 64000, 48000, 44100, 32000, 24000, 22050,
    16000, 12000, 11025, 8000, 7350 };

bool isHeAac(AudioCodec codec)
{
    return codec == AudioCodec::heAac || codec == AudioCodec::heAacV2;
}

bool canCodeRate(const AudioOutputSettings& settings)
{
    if (settings.codec == AudioCodec::aac)
        return std::find(kAacRates.begin(), kAacRates.end(), settings.sampleRate)
            != kAacRates.end();
    if (isHeAac(settings.codec)) {
        // The rate is checked with the bit rate cleared, so a bit rate the encoder cannot take
        // does not count against the rate; fit clamps the bit rate afterwards.
        AudioOutputSettings atDefaultRate = settings;
        atDefaultRate.bitRate.reset();
        return !platform::media::HeAacAudioEncoder::settingsProblem(atDefaultRate);
    }
    // Codecs outside the AAC family (PCM, ALAC) have no rate limit here.
    return true;
}

QString kilobits(int64_t bitRate)
{
    // Example: 256000 gives "256 kb/s" and 64500 gives "64.5 kb/s".
    return QString::number(static_cast<double>(bitRate) / 1000.0) + QStringLiteral(" kb/s");
}

QString bitRateChange(const AudioOutputSettings& settings, int64_t fitted)
{
    return QStringLiteral("⚠️ %1 cannot code %2 for %3 channel(s) at %4 Hz - using %5")
        .arg(platform::media::displayName(settings.codec), kilobits(settings.effectiveBitRate()))
        .arg(settings.channels)
        .arg(settings.sampleRate)
        .arg(kilobits(fitted));
}

} // namespace

QStringList fit(AudioOutputSettings& settings, int chosenRate)
{
    QStringList lines;
    // Parametric stereo codes two channels as one: a mono source is coded as
    // HE-AAC, and every line from here on names the codec written.
    if (settings.codec == AudioCodec::heAacV2 && settings.channels == 1) {
        lines << QStringLiteral(
            "⚠️ HE-AAC v2 needs stereo input; encoding the mono input as HE-AAC");
        settings.codec = AudioCodec::heAac;
    }
    const QString codec = platform::media::displayName(settings.codec);
    // Example: AAC with a kept 192000 Hz source and 48000 chosen moves to 48000 with a warning. If
    // the chosen rate cannot be coded either, nothing changes and no line is added.
    if (settings.sampleRate != chosenRate && !canCodeRate(settings)) {
        AudioOutputSettings atChosenRate = settings;
        atChosenRate.sampleRate = chosenRate;
        if (canCodeRate(atChosenRate)) {
            lines << QStringLiteral(
                "⚠️ %1 cannot code the source's %2 Hz - using the chosen %3 Hz")
                         .arg(codec)
                         .arg(settings.sampleRate)
                         .arg(chosenRate);
            settings.sampleRate = chosenRate;
        }
    }
    // FFmpeg's AAC encoder codes at most 6 bits per sample and channel: at
    // 8 or 22.05 kHz less than the usual rates. (A rate it cannot code at
    // all is left for the writer to refuse.)
    if (settings.codec == AudioCodec::aac && settings.channels >= 1 && canCodeRate(settings)) {
        // The cap depends on both rate and channel count; the effective rate, whether set or
        // defaulted, is lowered to it.
        const int64_t highest
            = platform::media::highestAacBitRate(settings.sampleRate, settings.channels);
        if (settings.effectiveBitRate() > highest) {
            lines << bitRateChange(settings, highest);
            settings.bitRate = highest;
        }
    }
    // Only an explicitly set HE-AAC bit rate with one or two channels is clamped; an unset one is
    // left to the encoder.
    if (isHeAac(settings.codec) && settings.bitRate && settings.channels >= 1
        && settings.channels <= 2) {
        const bool parametricStereo = settings.codec == AudioCodec::heAacV2;
        const auto [lowest, highest] = platform::media::heaac::HeAacStreamPlan::codableBitRates(
            settings.sampleRate, settings.channels, parametricStereo);
        // If the codable range were 24000 to 64000, a set 96000 would become 64000 and 16000 would
        // become 24000, each with a warning line.
        const int64_t fitted = std::clamp(*settings.bitRate, lowest, highest);
        if (fitted != *settings.bitRate) {
            lines << bitRateChange(settings, fitted);
            settings.bitRate = fitted;
        }
    }
    return lines;
}

QString refusal(const AudioOutputSettings& settings, platform::media::AssetFileType fileType)
{
    if (std::optional<QString> limit = platform::media::audioEncoderProblem(settings, fileType))
        return *limit;
    // Used when the encoder reports no problem of its own with these settings for this file type.
    return QStringLiteral("incompatible output format settings");
}

} // namespace ConversionEngine::EncoderLimits
