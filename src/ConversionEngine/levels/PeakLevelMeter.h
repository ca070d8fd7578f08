#pragma once

#include "ConversionEngine/levels/SampleBufferSource.h"

#include <cstddef>

namespace ConversionEngine
{

// The loudest sample of a stream, for peak normalisation: a running maximum
// of |x| over 32-bit float samples. A plain state object without I/O; the
// audio converter's peak pre-pass feeds it every buffer of the input.
class PeakLevelMeter
{
public:
    struct Level {
        float peakLevelDBFS = 0; // 20·log10(peak + 1e-12): −240 for silence
        float linearPeak = 0;
    };

    // Samples of any channel layout; only their magnitudes count.
    void addSamples(const float* samples, size_t count);

    // Fails with conversionFailed when an infinite or NaN sample was added:
    // no gain can be derived from such a measurement.
    Level level() const;

    // Scans a whole track; invalid and empty buffers are skipped. Errors of
    // `nextBuffer` pass through; audio that is not 32-bit float fails with
    // conversionFailed.
    static Level measure(const SampleBufferSource& nextBuffer);

private:
    float peak_ = 0;
    bool nonFinite_ = false;
};

} // namespace ConversionEngine
