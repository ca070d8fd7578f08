#pragma once

#include "Quorvane/core/SettingsEnumerations.h"

#include <QList>
#include <QString>

namespace Quorvane
{

// What the bit-rate menus of the video and audio cards offer for a codec, in
// ascending order: seven rates for each compressed codec, all nine for ALAC
// and PCM (whose cards show no bit-rate menu).
QList<AudioBitrate> offeredAudioBitrates(AudioCodec codec);

// Whether the menus mark `bitrate` as recommended for `codec` (" ✓").
bool isRecommendedAudioBitrate(AudioBitrate bitrate, AudioCodec codec);

// A bit-rate row: "128 kbps", followed by " ✓" when recommended for `codec`.
QString bitrateOptionLabel(AudioBitrate bitrate, AudioCodec codec);

// The hint under the video card's bit-rate menu; empty for ALAC and PCM.
QString videoCardBitrateRecommendation(AudioCodec codec);
// The caption under the audio card's bit-rate menu; empty for ALAC and PCM.
QString audioCardBitrateCaption(AudioCodec codec);

// Whether the cards show a bit-rate menu (compressed codecs) or a bit-depth
// menu (PCM) for the codec; ALAC shows neither.
bool showsBitrateMenu(AudioCodec codec);
bool showsBitDepthMenu(AudioCodec codec);

// Row texts shared by both cards: "44.1 kHz"; "16-bit".
QString sampleRateOptionLabel(SampleRate rate);
QString bitDepthOptionLabel(BitDepth depth);

// The video card's codec row text: "AAC (MP4/MOV) - Compressed", ...
QString videoCardAudioCodecLabel(AudioCodec codec);

// The audio card's codec rows for a container: the four M4A codecs, or the
// single PCM row for AIFF, WAV and CAF.
struct AudioCodecOption {
    QString text;
    AudioCodec codec;
    bool operator==(const AudioCodecOption&) const = default;
};
QList<AudioCodecOption> audioCodecOptions(AudioFormat format);

} // namespace Quorvane
