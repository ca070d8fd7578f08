/*
 * Frames reach the K-weighting through runKWeightedPass, which advances the per-channel filter
 * state and adds to the energy and peak held in pass_. addFrames cuts the stream at sub-block
 * boundaries and turns the energy gathered over each full sub-block into one power on completed_.
 * settle uses the same pass but then clears the energy and the peak, so it belongs before any
 * addFrames.
 */
#include "ConversionEngine/levels/KWeightedSubBlockMeter.h"

#include <algorithm>
#include <cmath>

namespace ConversionEngine
{

KWeightedSubBlockMeter::KWeightedSubBlockMeter(double sampleRate, int channels)
    : filter_(channels, sampleRate)
    , pass_(channels)
    , subBlockLength_(subBlockLengthFor(sampleRate))
{
}

size_t KWeightedSubBlockMeter::subBlockLengthFor(double sampleRate)
{
    // 10 ms, rounded half away from zero (220.5 frames at 22.05 kHz become 221).
    return static_cast<size_t>(std::max(1.0, std::round(sampleRate * 0.01)));
}

void KWeightedSubBlockMeter::settle(const float* interleaved, size_t frames)
{
    runKWeightedPass(filter_, pass_, interleaved, frames);
    // Only the filter state and the last sample (the next frame's
    // interpolation partner) carry over; nothing of the settling is measured.
    std::fill(pass_.energy.begin(), pass_.energy.end(), 0.0);
    pass_.peak = 0;
}

void KWeightedSubBlockMeter::addFrames(const float* interleaved, size_t frames)
{
    const size_t stride = static_cast<size_t>(channels());
    while (frames > 0) {
        // A chunk never crosses a boundary. With a sub-block of 480 and 100 frames pending, at
        // most 380 frames go in, so each energy sum covers exactly one sub-block.
        const size_t chunk = std::min(frames, subBlockLength_ - pendingFrames_);
        runKWeightedPass(filter_, pass_, interleaved, chunk);
        pendingFrames_ += chunk;
        interleaved += chunk * stride;
        frames -= chunk;
        if (pendingFrames_ == subBlockLength_) {
            completed_.push_back(pendingSubBlockPower());
            // The energy is cleared only after its power is stored, so the next sub-block starts
            // from zero while the filter state runs on.
            std::fill(pass_.energy.begin(), pass_.energy.end(), 0.0);
            pendingFrames_ = 0;
        }
    }
}

double KWeightedSubBlockMeter::pendingSubBlockPower() const
{
    double energy = 0;
    for (double channelEnergy : pass_.energy)
        energy += channelEnergy;
    return energy / static_cast<double>(pendingFrames_);
}

void KWeightedSubBlockMeter::continuePending(const KWeightedSubBlockMeter& earlier)
{
    // The partial energy is copied so that this meter's first completed sub-block spans both
    // stretches. The filter state and the peak stay this meter's own.
    pass_.energy = earlier.pass_.energy;
    pendingFrames_ = earlier.pendingFrames_;
}

void KWeightedSubBlockMeter::raisePeak(float peak)
{
    // Keeping the larger peak lets the peaks of several meters merge in any order into their
    // maximum.
    pass_.peak = peak > pass_.peak ? peak : pass_.peak;
}

} // namespace ConversionEngine
