#pragma once

#include "ConversionEngine/settings/AudioCodec.h"
#include "ConversionEngine/settings/RawValue.h"

#include <QString>

#include <cstdint>

namespace ConversionEngine
{

// The container of an audio-only output. Note the upper-case raw value of caf.
enum class AudioFormat { aiff, wav, m4a, caf };

template <> struct RawValues<AudioFormat> {
    static constexpr std::array table {
        RawEntry<AudioFormat, std::string_view> { AudioFormat::aiff, "aiff" },
        RawEntry<AudioFormat, std::string_view> { AudioFormat::wav, "wav" },
        RawEntry<AudioFormat, std::string_view> { AudioFormat::m4a, "m4a" },
        RawEntry<AudioFormat, std::string_view> { AudioFormat::caf, "CAF" },
    };
};

// The raw value itself ("CAF" for caf).
QString fileExtension(AudioFormat format);
// The FFmpeg muxer that writes the container ("ipod" for M4A).
QString fileType(AudioFormat format);
// True for the M4A container only; says nothing about the codec inside.
bool isCompressed(AudioFormat format);
// The four-character format identifier of `codec` ('lpcm' for PCM and so on);
// the container does not change the answer.
uint32_t appleAudioFormatID(AudioFormat format, AudioCodec codec);

} // namespace ConversionEngine
