#include "ConversionEngine/levels/KWeightedPass.h"

#include <algorithm>
#include <cstdint>

namespace ConversionEngine
{

namespace
{

// Four channels side by side (GCC vector extensions: portable, lane-wise IEEE
// arithmetic, nothing fused under -ffp-contract=off).
constexpr int kLanes = 4;
using Lanes = float __attribute__((vector_size(16)));
using LaneBits = int32_t __attribute__((vector_size(16)));
using Pair = double __attribute__((vector_size(16)));

Lanes broadcast(float value)
{
    return Lanes { value, value, value, value };
}

Lanes magnitude(Lanes v)
{
    return reinterpret_cast<Lanes>(reinterpret_cast<LaneBits>(v) & 0x7fffffff);
}

// a where a > b, else b: a NaN in `a` never wins.
Lanes larger(Lanes a, Lanes b)
{
    return a > b ? a : b;
}

struct LaneBiquad {
    Lanes b0, b1, b2, a1, a2;
    Lanes z1 {}, z2 {};

    explicit LaneBiquad(const Biquad::Coefficients& c)
        : b0(broadcast(c.b0))
        , b1(broadcast(c.b1))
        , b2(broadcast(c.b2))
        , a1(broadcast(c.a1))
        , a2(broadcast(c.a2))
    {
    }

    Lanes process(Lanes x)
    {
        const Lanes y = b0 * x + z1;
        z1 = z2 + (b1 * x - a1 * y);
        z2 = b2 * x - a2 * y;
        return y;
    }
};

// Channels [first, first + Used) of the stream, over the whole run of frames.
// Lanes beyond Used carry zeros and are never read back.
template <int Used>
void runGroup(KWeightingFilter& filter, KWeightedPassState& state, const float* interleaved,
    size_t stride, size_t first, size_t frames)
{
    LaneBiquad hp(filter.hpBiquad[first].coeffs);
    LaneBiquad shelf(filter.shelfBiquad[first].coeffs);
    Lanes previous {};
    for (int lane = 0; lane < Used; ++lane) {
        hp.z1[lane] = filter.hpBiquad[first + lane].z1;
        hp.z2[lane] = filter.hpBiquad[first + lane].z2;
        shelf.z1[lane] = filter.shelfBiquad[first + lane].z1;
        shelf.z2[lane] = filter.shelfBiquad[first + lane].z2;
        previous[lane] = state.previous[first + lane];
    }
    // Each channel's energy continues its own sum, so the result does not
    // depend on how the stream is cut into calls.
    Pair energyLow {};
    Pair energyHigh {};
    for (int lane = 0; lane < Used; ++lane) {
        if (lane < 2)
            energyLow[lane] = state.energy[first + lane];
        else
            energyHigh[lane - 2] = state.energy[first + lane];
    }
    Lanes peak {};

    auto step = [&](size_t i) {
        const float* frame = interleaved + i * stride + first;
        Lanes x {};
        for (int lane = 0; lane < Used; ++lane)
            x[lane] = frame[lane];
        const Lanes y = shelf.process(hp.process(x));
        const Pair low { y[0], y[1] };
        energyLow += low * low;
        if constexpr (Used > 2) {
            const Pair high { y[2], y[3] };
            energyHigh += high * high;
        }
        return y;
    };

    size_t i = 0;
    if (!state.hasPreviousFrame && frames > 0) {
        // The very first frame has no predecessor to interpolate from.
        previous = step(0);
        i = 1;
    }
    const Lanes quarter = broadcast(0.25f);
    const Lanes half = broadcast(0.5f);
    const Lanes threeQuarters = broadcast(0.75f);
    for (; i < frames; ++i) {
        const Lanes y = step(i);
        const Lanes delta = y - previous;
        // A tree, not a chain, so that successive frames do not wait on each other.
        const Lanes candidate = larger(larger(magnitude(y), magnitude(previous + delta * quarter)),
            larger(
                magnitude(previous + delta * half), magnitude(previous + delta * threeQuarters)));
        peak = larger(candidate, peak);
        previous = y;
    }

    for (int lane = 0; lane < Used; ++lane) {
        filter.hpBiquad[first + lane].z1 = hp.z1[lane];
        filter.hpBiquad[first + lane].z2 = hp.z2[lane];
        filter.shelfBiquad[first + lane].z1 = shelf.z1[lane];
        filter.shelfBiquad[first + lane].z2 = shelf.z2[lane];
        state.previous[first + lane] = previous[lane];
        state.energy[first + lane] = lane < 2 ? energyLow[lane] : energyHigh[lane - 2];
        state.peak = peak[lane] > state.peak ? peak[lane] : state.peak;
    }
}

} // namespace

void runKWeightedPass(
    KWeightingFilter& filter, KWeightedPassState& state, const float* interleaved, size_t frames)
{
    if (frames == 0)
        return;
    const size_t channels = static_cast<size_t>(filter.channels());
    for (size_t first = 0; first < channels; first += kLanes) {
        switch (std::min<size_t>(kLanes, channels - first)) {
        case 1:
            runGroup<1>(filter, state, interleaved, channels, first, frames);
            break;
        case 2:
            runGroup<2>(filter, state, interleaved, channels, first, frames);
            break;
        case 3:
            runGroup<3>(filter, state, interleaved, channels, first, frames);
            break;
        default:
            runGroup<4>(filter, state, interleaved, channels, first, frames);
            break;
        }
    }
    state.hasPreviousFrame = true;
}

} // namespace ConversionEngine
