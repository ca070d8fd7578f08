#include "platform/media/SampleMagnitude.h"

#include <cstdint>
#include <cstring>

namespace platform::media
{

namespace
{

constexpr uint32_t kMagnitudeMask = 0x7fffffffu;

// Four samples at a time, in the compiler's portable vector type (one SSE2
// or NEON register).
using Lanes = uint32_t __attribute__((vector_size(16)));
constexpr size_t kLanes = sizeof(Lanes) / sizeof(uint32_t);

uint32_t bitsOf(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

} // namespace

// Without its sign bit a float's bits order as its magnitude does, and
// infinity and every NaN lie above all finite values: one unsigned
// comparison judges a sample. Every sample of every buffer passes here, so
// the comparison runs on four samples at once rather than branching on each.
bool anySampleBeyond(const float* samples, size_t count, float limit)
{
    const uint32_t limitBits = bitsOf(limit) & kMagnitudeMask;
    const Lanes mask = Lanes {} + kMagnitudeMask;
    const Lanes highest = Lanes {} + limitBits;
    Lanes found {};
    size_t i = 0;
    for (; i + kLanes <= count; i += kLanes) {
        Lanes bits;
        std::memcpy(&bits, samples + i, sizeof bits);
        found |= (Lanes)((bits & mask) > highest);
    }
    uint32_t any = 0;
    for (size_t lane = 0; lane < kLanes; ++lane)
        any |= found[lane];
    for (; i < count; ++i)
        any |= static_cast<uint32_t>((bitsOf(samples[i]) & kMagnitudeMask) > limitBits);
    return any != 0;
}

bool zeroSamplesBeyond(float* samples, size_t count, float limit)
{
    const uint32_t limitBits = bitsOf(limit) & kMagnitudeMask;
    bool found = false;
    for (size_t i = 0; i < count; ++i) {
        if ((bitsOf(samples[i]) & kMagnitudeMask) > limitBits) {
            samples[i] = 0.0f;
            found = true;
        }
    }
    return found;
}

} // namespace platform::media
