/*
 * Lists the offered audio bit rates and maps each to bits per second through the RawValues table,
 * which rawValue, fromRawValue and allCases read. The free functions label a rate and test it
 * against three AAC variants.
 */
#pragma once

#include "ConversionEngine/settings/RawValue.h"

#include <QString>

namespace ConversionEngine
{

// A compressed audio bit rate; the raw value is in bits per second.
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

template <> struct RawValues<AudioBitrate> {
    static constexpr std::array table {
        RawEntry<AudioBitrate, int> { AudioBitrate::kbps16, 16000 },
        RawEntry<AudioBitrate, int> { AudioBitrate::kbps24, 24000 },
        RawEntry<AudioBitrate, int> { AudioBitrate::kbps32, 32000 },
        RawEntry<AudioBitrate, int> { AudioBitrate::kbps48, 48000 },
        RawEntry<AudioBitrate, int> { AudioBitrate::kbps64, 64000 },
        RawEntry<AudioBitrate, int> { AudioBitrate::kbps128, 128000 },
        RawEntry<AudioBitrate, int> { AudioBitrate::kbps192, 192000 },
        RawEntry<AudioBitrate, int> { AudioBitrate::kbps256, 256000 },
        RawEntry<AudioBitrate, int> { AudioBitrate::kbps320, 320000 },
    };
};

// "128 kbps" and so on.
QString displayName(AudioBitrate bitrate);
// True from kbps128 upward.
bool isOptimalForAAC(AudioBitrate bitrate);
// True for the inclusive 24–64 kbps band.
bool isOptimalForHEAAC(AudioBitrate bitrate);
// True for kbps16, kbps24 and kbps32 only.
bool isOptimalForHEAACv2(AudioBitrate bitrate);

} // namespace ConversionEngine
