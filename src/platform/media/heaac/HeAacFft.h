#pragma once

#include <vector>

namespace platform::media::heaac
{

// An in-place complex FFT of a power-of-two size on split real/imaginary
// arrays, with the positive exponent the QMF banks need:
// X[k] = Σ x[n]·exp(+2πi·k·n/N), unnormalised.
class ComplexFft
{
public:
    explicit ComplexFft(int size);

    int size() const { return size_; }
    void transform(float* re, float* im) const;

private:
    int size_;
    std::vector<int> swaps_; // index pairs of the bit-reversal permutation
    std::vector<float> twiddles_; // per stage: cos then sin of 2πj/length, j < length/2
};

} // namespace platform::media::heaac
