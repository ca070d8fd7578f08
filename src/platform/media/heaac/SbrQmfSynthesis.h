#pragma once

#include "platform/media/heaac/HeAacFft.h"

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
    float v_[1280] = {}; // newest first
    float preCos_[64] = {};
    float preSin_[64] = {};
    float postCos_[128] = {};
    float postSin_[128] = {};
    ComplexFft fft_ { 128 };
};

} // namespace platform::media::heaac
