/*
 * An iterative radix-2 complex FFT, done in place without scaling. The constructor precomputes the
 * bit-reversal permutation and the twiddle factors cos + i·sin for size/2 angles. transform()
 * first reorders the real and imaginary arrays, then runs butterfly stages whose length doubles up
 * to the full size.
 */
#include "platform/media/HeAacFft.h"

#include <cmath>
#include <numbers>
#include <utility>

namespace platform::media::heaac
{

ComplexFft::ComplexFft(int size)
    : size_(size)
    , bitReversed_(static_cast<size_t>(size))
{
    // For a power-of-two size, bits ends as log2(size). Size 8 gives 3 bits, so index 1 (001) maps
    // to 4 (100).
    int bits = 0;
    while ((1 << bits) < size)
        ++bits;
    for (int i = 0; i < size; ++i) {
        int r = 0;
        for (int b = 0; b < bits; ++b)
            r |= ((i >> b) & 1) << (bits - 1 - b);
        bitReversed_[static_cast<size_t>(i)] = r;
    }
    for (int m = 0; m < size / 2; ++m) {
        const double angle = 2.0 * std::numbers::pi * m / size;
        cos_.push_back(static_cast<float>(std::cos(angle)));
        sin_.push_back(static_cast<float>(std::sin(angle)));
    }
}

void ComplexFft::transform(float* re, float* im) const
{
    for (int i = 0; i < size_; ++i) {
        const int r = bitReversed_[static_cast<size_t>(i)];
        // Swapping only when r > i exchanges each pair once; swapping it again would undo the
        // exchange.
        if (r > i) {
            std::swap(re[i], re[r]);
            std::swap(im[i], im[r]);
        }
    }
    for (int length = 2; length <= size_; length <<= 1) {
        const int half = length / 2;
        // step maps a stage's angle index onto the full-size table. At length 4 of size 8, step is
        // 2, so j = 1 uses cos_[2], the angle π/2.
        const int step = size_ / length;
        for (int start = 0; start < size_; start += length) {
            float* aRe = re + start;
            float* aIm = im + start;
            float* bRe = re + start + half;
            float* bIm = im + start + half;
            for (int j = 0; j < half; ++j) {
                const float wRe = cos_[static_cast<size_t>(j * step)];
                const float wIm = sin_[static_cast<size_t>(j * step)];
                const float tRe = wRe * bRe[j] - wIm * bIm[j];
                const float tIm = wRe * bIm[j] + wIm * bRe[j];
                bRe[j] = aRe[j] - tRe;
                bIm[j] = aIm[j] - tIm;
                aRe[j] += tRe;
                aIm[j] += tIm;
            }
        }
    }
}

} // namespace platform::media::heaac
