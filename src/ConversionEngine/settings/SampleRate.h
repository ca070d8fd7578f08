#pragma once

#include "ConversionEngine/settings/RawValue.h"

namespace ConversionEngine
{

// An output sample rate; the raw value is the rate in hertz as a 32-bit float.
enum class SampleRate { rate44100, rate48000, rate96000 };

template <> struct RawValues<SampleRate> {
    static constexpr std::array table {
        RawEntry<SampleRate, float> { SampleRate::rate44100, 44100.0f },
        RawEntry<SampleRate, float> { SampleRate::rate48000, 48000.0f },
        RawEntry<SampleRate, float> { SampleRate::rate96000, 96000.0f },
    };
};

} // namespace ConversionEngine
