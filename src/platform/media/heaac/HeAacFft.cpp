/*
 * Radix-2 decimation-in-time FFT. The constructor precomputes the bit-reversal swap pairs and, for
 * each stage, cosine and sine tables. transform applies the swaps, then log2(size) butterfly
 * stages in place. Using +sin in the twiddles gives the positive exponent.
 */
#include "platform/media/heaac/HeAacFft.h"

#include <cmath>
#include <numbers>

namespace platform::media::heaac
{

ComplexFft::ComplexFft(int size)
    : size_(size)
{
    // bits is ceil(log2 size), so a size of 8 gives 3; size is expected to be a power of two.
    int bits = 0;
    while ((1 << bits) < size)
        ++bits;
    for (int i = 0; i < size; ++i) {
        int r = 0;
        for (int b = 0; b < bits; ++b)
            r |= ((i >> b) & 1) << (bits - 1 - b);
        // Each pair is recorded once (r > i), so no swap is undone. For size 8, index 1 (001)
        // pairs with 4 (100) and 3 (011) pairs with 6 (110).
        if (r > i) {
            swaps_.push_back(i);
            swaps_.push_back(r);
        }
    }
    // Each stage stores length/2 cosines and then length/2 sines, length values in all, which is
    // why transform advances twiddle by length.
    for (int length = 2; length <= size; length <<= 1) {
        for (int j = 0; j < length / 2; ++j)
            twiddles_.push_back(static_cast<float>(std::cos(2.0 * std::numbers::pi * j / length)));
        for (int j = 0; j < length / 2; ++j)
            twiddles_.push_back(static_cast<float>(std::sin(2.0 * std::numbers::pi * j / length)));
    }
}

void ComplexFft::transform(float* re, float* im) const
{
    const int* swap = swaps_.data();
    const int swapCount = static_cast<int>(swaps_.size());
    for (int s = 0; s < swapCount; s += 2) {
        const int a = swap[s];
        const int b = swap[s + 1];
        const float r = re[a];
        const float i = im[a];
        re[a] = re[b];
        im[a] = im[b];
        re[b] = r;
        im[b] = i;
    }
    const float* twiddle = twiddles_.data();
    for (int length = 2; length <= size_; length <<= 1) {
        const int half = length / 2;
        const float* wRe = twiddle;
        const float* wIm = twiddle + half;
        for (int start = 0; start < size_; start += length) {
            float* aRe = re + start;
            float* aIm = im + start;
            float* bRe = aRe + half;
            float* bIm = aIm + half;
            for (int j = 0; j < half; ++j) {
                // Complex product w·b, with w = cos + i·sin of 2πj/length.
                const float tRe = wRe[j] * bRe[j] - wIm[j] * bIm[j];
                const float tIm = wRe[j] * bIm[j] + wIm[j] * bRe[j];
                // b becomes a − w·b and a becomes a + w·b; b is written first, while a still holds
                // its old value.
                bRe[j] = aRe[j] - tRe;
                bIm[j] = aIm[j] - tIm;
                aRe[j] += tRe;
                aIm[j] += tIm;
            }
        }
        twiddle += length;
    }
}

} // namespace platform::media::heaac
