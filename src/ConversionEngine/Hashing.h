#pragma once

#include <cstddef>
#include <functional>

namespace ConversionEngine::detail
{

// A hash of a float consistent with ==, so +0 and -0 hash alike.
inline std::size_t hashFloat(float value)
{
    return std::hash<float> {}(value == 0.0f ? 0.0f : value);
}

inline std::size_t combineHash(std::size_t seed, std::size_t value)
{
    return seed ^ (value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
}

} // namespace ConversionEngine::detail
