#pragma once

#include "platform/media/heaac/HeAacFft.h"

namespace platform::media::heaac
{

inline constexpr int kQmfBands = 64;

// The encoder's 64-band complex QMF analysis at the full rate: every 64 input
// samples give one slot of 64 subband samples, in the scale in which the
// decoder's envelope energies are expressed.
class QmfAnalysis
{
public:
    QmfAnalysis();

    // `samples`: the 64 new samples, oldest first. Writes 64 complex values.
    void processSlot(const float* samples, float* re, float* im);

private:
    float delay_[640] = {}; // newest sample first
    float preCos_[128] = {};
    float preSin_[128] = {};
    float postCos_[kQmfBands] = {};
    float postSin_[kQmfBands] = {};
    ComplexFft fft_ { 128 };
};

} // namespace platform::media::heaac
