/*
 * Turns one slot of 64 complex subband samples back into 64 time samples. A pre-twiddle on the
 * bands, zero-padding to 128 and a 128-point FFT give the 128 real values v[n] of the derivation
 * below. These are pushed into a 1280-value history in v_, and five window passes sum the output
 * from it. v_ carries state between calls, so slots must arrive in time order.
 */
#include "platform/media/heaac/SbrQmfSynthesis.h"

#include "platform/media/heaac/SbrQmfWindow.h"

#include <cmath>
#include <cstring>
#include <numbers>

namespace platform::media::heaac
{

// v[n] = Re Σ_{k<64} X[k]/64·exp(iπ(k + ½)(2n − 255)/128)
//      = Re exp(iπn/128) · Σ_k (X[k]/64·exp(−iπ(k + ½)·255/128))·exp(2πi·kn/128).
QmfSynthesis::QmfSynthesis()
{
    const double pi = std::numbers::pi;
    for (int k = 0; k < 64; ++k) {
        const double angle = -pi * (k + 0.5) * 255.0 / 128.0;
        // The 1/64 of the synthesis sum is folded into the pre-twiddle, so no later scaling is
        // needed.
        preCos_[k] = static_cast<float>(std::cos(angle) / 64.0);
        preSin_[k] = static_cast<float>(std::sin(angle) / 64.0);
    }
    for (int n = 0; n < 128; ++n) {
        postCos_[n] = static_cast<float>(std::cos(pi * n / 128.0));
        postSin_[n] = static_cast<float>(std::sin(pi * n / 128.0));
    }
}

void QmfSynthesis::processSlot(const float* re, const float* im, float* samples)
{
    float wRe[128];
    float wIm[128];
    for (int k = 0; k < 64; ++k) {
        const float pc = preCos_[k];
        const float ps = preSin_[k];
        wRe[k] = re[k] * pc - im[k] * ps;
        wIm[k] = re[k] * ps + im[k] * pc;
    }
    // The sum runs over 64 bands only, but the FFT takes 128 inputs, so the upper half is zero.
    for (int k = 64; k < 128; ++k) {
        wRe[k] = 0.0f;
        wIm[k] = 0.0f;
    }
    fft_.transform(wRe, wIm);

    float* v = v_;
    std::memmove(v + 128, v, (1280 - 128) * sizeof(float));
    // Only the real part of exp(iπn/128)·W[n] is computed, since v[n] is real.
    for (int n = 0; n < 128; ++n)
        v[n] = wRe[n] * postCos_[n] - wIm[n] * postSin_[n];

    const float* c = kSbrQmfWindow;
    for (int k = 0; k < 64; ++k)
        samples[k] = 0.0f;
    // Each pass takes 64 values at the start and 64 at offset 192 of one 256-value block of v,
    // against 128 consecutive window taps. For example, j = 1 pairs v[256..319] with c[128..191]
    // and v[448..511] with c[192..255].
    for (int j = 0; j < 5; ++j) {
        const float* lower = v + 256 * j;
        const float* upper = v + 256 * j + 192;
        const float* c0 = c + 128 * j;
        const float* c1 = c + 128 * j + 64;
        for (int k = 0; k < 64; ++k)
            samples[k] += lower[k] * c0[k] + upper[k] * c1[k];
    }
}

} // namespace platform::media::heaac
