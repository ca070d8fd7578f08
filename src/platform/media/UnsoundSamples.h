#pragma once

extern "C" {
struct AVFrame;
}

namespace platform::media
{

// Float sound can hold values no recording, synthesiser or mix gives: NaN
// and infinity (a broken plug-in, a damaged file) and finite samples far
// beyond full scale (a stray 10²⁰, a spike of 2·10⁴). One of them would rule
// a whole file's measured level, and encoders fail on them. The reader
// writes each as silence (0) as it decodes, before the resampler and the
// channel mix would spread it over its neighbours and before any level
// measurement, gain or encoder sees the samples; each buffer it hands out
// tells what it set aside (SampleBuffer::setAside), so that a conversion can
// say so once.
struct UnsoundSamples {
    // 80 dB above full scale: no sound is this loud; a sample beyond it is a
    // broken value.
    static constexpr float largestSample = 1e4f;

    bool notFinite = false; // NaN or ±infinity
    bool tooLarge = false; // finite, beyond largestSample

    bool any() const { return notFinite || tooLarge; }
    UnsoundSamples& operator|=(const UnsoundSamples& other)
    {
        notFinite = notFinite || other.notFinite;
        tooLarge = tooLarge || other.tooLarge;
        return *this;
    }
    bool operator==(const UnsoundSamples&) const = default;

    // Sets every unsound sample of a decoded frame of float or double
    // samples, packed or planar, to 0; returns what it found. Reads first: a
    // clean frame (nearly all of them) is not copied for writing. Integer
    // frames hold none (converted, they lie within full scale).
    static UnsoundSamples silence(AVFrame& frame);
};

} // namespace platform::media
