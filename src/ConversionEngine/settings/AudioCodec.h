/*
 * Names the audio encoders and gives each a text raw value; fromRawValue matches exactly, so
 * "HE-AAC v2" needs its capitals and space.
 */
#pragma once

#include "ConversionEngine/settings/RawValue.h"

namespace ConversionEngine
{

// The encoder of an audio-only output.
enum class AudioCodec { aac, alac, pcm, heAac, heAacV2 };

template <> struct RawValues<AudioCodec> {
    static constexpr std::array table {
        RawEntry<AudioCodec, std::string_view> { AudioCodec::aac, "aac" },
        RawEntry<AudioCodec, std::string_view> { AudioCodec::alac, "alac" },
        RawEntry<AudioCodec, std::string_view> { AudioCodec::pcm, "pcm" },
        RawEntry<AudioCodec, std::string_view> { AudioCodec::heAac, "HE-AAC" },
        RawEntry<AudioCodec, std::string_view> { AudioCodec::heAacV2, "HE-AAC v2" },
    };
};

} // namespace ConversionEngine
