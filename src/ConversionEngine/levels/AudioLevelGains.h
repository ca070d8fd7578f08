#pragma once

#include "ConversionEngine/levels/IntegratedLoudnessAnalyzer.h"
#include "platform/media/SampleBuffer.h"

#include <QString>

#include <cstddef>

namespace ConversionEngine
{

// The linear gains of one conversion's level processing and the gain stage
// that applies them to every sample on its way to the writer. At most one
// gain differs from 1: `lufsGain` for a loudness target, `dbfsGain` for a
// peak target. Both stages limit the result to −0.2 dBFS; the loudness stage
// also keeps 0.98 (about −0.18 dB) of headroom before that limit.
struct AudioLevelGains {
    static constexpr float ceiling = 0.9772372f; // −0.2 dBFS
    static constexpr float loudnessHeadroom = 0.98f;
    static constexpr float loudnessGainLimitDB = 30.0f;
    static const QString noGatedBlocksWarning;

    float lufsGain = 1.0f;
    float dbfsGain = 1.0f;

    // 10^((target − peak) / 20), unlimited.
    static float gainForPeak(float targetDBFS, float peakLevelDBFS);
    // 10^(d / 20) with d = target − measured limited to ±30 dB.
    static float gainForLoudness(float targetLUFS, float integratedLUFS);

    static AudioLevelGains forPeak(float targetDBFS, float peakLevelDBFS);
    // No gain, and a warning on the console, when no block passed the gate
    // (input shorter than 400 ms, or all of it below −70 LUFS): there is no
    // loudness to normalise, and the 30 dB boost would only amplify noise
    // into the limiter.
    static AudioLevelGains forLoudness(
        float targetLUFS, const IntegratedLoudnessAnalyzer::Result& measurement);

    // False when both gains are exactly 1: the samples then pass bit for bit.
    bool changesSamples() const { return lufsGain != 1.0f || dbfsGain != 1.0f; }

    // In place. NaN samples pass unchanged.
    void apply(float* samples, size_t count) const;
    // The whole number of floats in the buffer's data; a buffer that is not
    // float audio, or holds fewer than 4 bytes, passes unchanged, and so does
    // every buffer when changesSamples() is false.
    void apply(platform::media::SampleBuffer& buffer) const;
};

} // namespace ConversionEngine
