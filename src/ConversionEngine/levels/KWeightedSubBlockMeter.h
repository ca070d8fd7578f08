#pragma once

#include "ConversionEngine/levels/KWeightedPass.h"
#include "ConversionEngine/levels/KWeightingFilter.h"

#include <cstddef>
#include <vector>

namespace ConversionEngine
{

// The first stage of the loudness measurement: K-weights a stream and cuts
// it into sub-blocks of 10 ms (fs/100 frames, rounded half away from zero),
// each measured as its mean square summed over the channels. Completed
// sub-block powers collect in order until taken; the frames of the sub-block
// being filled stay pending.
//
// A stretch of a longer stream can be measured on its own: settle the
// filters on the frames before it (which are not measured), then add its
// frames. Its sub-blocks are those of the whole stream when it starts on a
// sub-block boundary and the settling was long enough for the filter state
// to forget where it began.
class KWeightedSubBlockMeter
{
public:
    // Assumes a rate that KWeightingFilter supports and at least one channel.
    KWeightedSubBlockMeter(double sampleRate, int channels);

    static size_t subBlockLengthFor(double sampleRate);

    // Runs frames through the filters without measuring them; only before
    // the first measured frame.
    void settle(const float* interleaved, size_t frames);
    // `interleaved` holds frames × channels() samples.
    void addFrames(const float* interleaved, size_t frames);

    // Completed sub-block powers since they were last taken; the caller may
    // clear the list.
    std::vector<double>& completedSubBlocks() { return completed_; }

    size_t pendingFrames() const { return pendingFrames_; }
    // Mean square of the pending frames, summed over the channels.
    double pendingSubBlockPower() const;
    // Takes over the pending frames of the meter that measured the stretch
    // before this one; this meter must have none of its own.
    void continuePending(const KWeightedSubBlockMeter& earlier);

    // The interpolated peak of the measured frames.
    float peak() const { return pass_.peak; }
    void raisePeak(float peak);

    int channels() const { return filter_.channels(); }
    size_t subBlockLength() const { return subBlockLength_; }

private:
    KWeightingFilter filter_;
    KWeightedPassState pass_;
    size_t subBlockLength_;
    size_t pendingFrames_ = 0;
    std::vector<double> completed_;
};

} // namespace ConversionEngine
