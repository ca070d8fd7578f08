/*
 * Lists the PCM depths, giving each its bit count as an int raw value for rawValue and
 * fromRawValue.
 */
#pragma once

#include "ConversionEngine/settings/RawValue.h"

namespace ConversionEngine
{

// PCM sample depth in bits.
enum class BitDepth { depth16, depth24 };

template <> struct RawValues<BitDepth> {
    static constexpr std::array table {
        RawEntry<BitDepth, int> { BitDepth::depth16, 16 },
        RawEntry<BitDepth, int> { BitDepth::depth24, 24 },
    };
};

} // namespace ConversionEngine
