#pragma once

#include "platform/media/HeAacFft.h"

#include <array>

namespace platform::media::heaac
{

// The 64-band complex QMF synthesis matching QmfAnalysis: analysis followed
// by synthesis gives the input back, delayed by kRoundTripDelay samples.
class QmfSynthesis
{
public:
    static constexpr int kRoundTripDelay = 577;

    QmfSynthesis();

    // One slot of 64 complex subband samples in, 64 output samples (oldest
    // first) out.
    void processSlot(const float* re, const float* im, float* samples);

private:
    std::array<float, 1280> v_ {}; // newest first
    std::array<float, 64> preCos_ {};
    std::array<float, 64> preSin_ {};
    std::array<float, 128> postCos_ {};
    std::array<float, 128> postSin_ {};
    ComplexFft fft_ { 128 };
};

} // namespace platform::media::heaac
