/*
 * Runs one channel's 64-band complex QMF analysis one slot per call. Each call shifts 64 new
 * samples into a 640-sample delay line and folds it through the prototype window into 128 values.
 * A pre-twiddle, a 128-point FFT and a post-twiddle then turn those into 64 subband samples. The
 * delay line carries state between calls, so slots must come in time order.
 */
#include "platform/media/heaac/SbrQmfAnalysis.h"

#include "platform/media/heaac/SbrQmfWindow.h"

#include <cmath>
#include <cstring>
#include <numbers>

namespace platform::media::heaac
{

// X[k] = Σ_{n<128} u[n]·exp(iπ(k + ½)(2n − 1)/128)
//      = exp(−iπ(k + ½)/128) · Σ_n (u[n]·exp(iπn/128))·exp(2πi·kn/128),
// so a pre-twiddle, one 128-point FFT and a post-twiddle give all 64 bands.
QmfAnalysis::QmfAnalysis()
{
    const double pi = std::numbers::pi;
    for (int n = 0; n < 128; ++n) {
        preCos_[n] = static_cast<float>(std::cos(pi * n / 128.0));
        preSin_[n] = static_cast<float>(std::sin(pi * n / 128.0));
    }
    for (int k = 0; k < kQmfBands; ++k) {
        postCos_[k] = static_cast<float>(std::cos(-pi * (k + 0.5) / 128.0));
        postSin_[k] = static_cast<float>(std::sin(-pi * (k + 0.5) / 128.0));
    }
}

void QmfAnalysis::processSlot(const float* samples, float* re, float* im)
{
    float* x = delay_;
    // The shift by 64 keeps the newest sample at x[0]. The input arrives oldest first, so
    // samples[63] lands at x[0] and samples[0] at x[63].
    std::memmove(x + 64, x, (640 - 64) * sizeof(float));
    for (int n = 0; n < 64; ++n)
        x[n] = samples[63 - n];

    const float* c = kSbrQmfWindow;
    float u[128];
    // Five taps 128 apart fold the 640-long windowed history into 128 values.
    for (int n = 0; n < 128; ++n) {
        u[n] = x[n] * c[n] + x[n + 128] * c[n + 128] + x[n + 256] * c[n + 256]
            + x[n + 384] * c[n + 384] + x[n + 512] * c[n + 512];
    }
    float vRe[128];
    float vIm[128];
    for (int n = 0; n < 128; ++n) {
        vRe[n] = u[n] * preCos_[n];
        vIm[n] = u[n] * preSin_[n];
    }
    fft_.transform(vRe, vIm);
    // Only FFT bins 0..63 are bands; bins 64..127 are dropped.
    for (int k = 0; k < kQmfBands; ++k) {
        const float pc = postCos_[k];
        const float ps = postSin_[k];
        re[k] = vRe[k] * pc - vIm[k] * ps;
        im[k] = vRe[k] * ps + vIm[k] * pc;
    }
}

} // namespace platform::media::heaac
