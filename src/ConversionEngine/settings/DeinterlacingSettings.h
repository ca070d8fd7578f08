#pragma once

#include "ConversionEngine/settings/DeinterlacingMethod.h"
#include "ConversionEngine/settings/FieldDominance.h"

#include <cstddef>
#include <functional>
#include <optional>

namespace ConversionEngine
{

// The deinterlacing requested for one input file.
struct DeinterlacingSettings {
    bool shouldDeinterlace = false;
    DeinterlacingMethod method = DeinterlacingMethod::yadif;
    std::optional<FieldDominance> fieldDominance; // absent: no field order given
    bool adaptiveMode = false;

    // All four fields; an absent field order differs from every present one.
    bool operator==(const DeinterlacingSettings&) const = default;

    std::size_t hash() const;
};

inline size_t qHash(const DeinterlacingSettings& settings, size_t seed = 0)
{
    return settings.hash() ^ seed;
}

} // namespace ConversionEngine

template <> struct std::hash<ConversionEngine::DeinterlacingSettings> {
    std::size_t operator()(const ConversionEngine::DeinterlacingSettings& settings) const
    {
        return settings.hash();
    }
};
