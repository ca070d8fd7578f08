#include "ConversionEngine/levels/AudioLevelGains.h"

#include "platform/foundation/Console.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

namespace ConversionEngine
{

const QString AudioLevelGains::noGatedBlocksWarning
    = QStringLiteral("⚠️ Loudness normalization skipped: no audio above the measurement gate "
                     "(silent, or shorter than 400 ms); the level is left unchanged");

namespace
{

// Branch-free limiting to ±ceiling; a NaN fails both comparisons and passes.
inline float limited(float x)
{
    x = x < -AudioLevelGains::ceiling ? -AudioLevelGains::ceiling : x;
    return x > AudioLevelGains::ceiling ? AudioLevelGains::ceiling : x;
}

// Multiplies every sample by `gain`, then (for a loudness gain) by the
// headroom as a second rounding, and limits it. Every sample of a normalised
// conversion passes here, so on x86 four go at once: MAXPS and MINPS return
// their second operand when either is NaN, which is exactly how limited()
// lets a NaN through, so the results are those of the scalar code bit for bit.
template <bool WithHeadroom> void scaleAndLimit(float* samples, size_t count, float gain)
{
    size_t i = 0;
#if defined(__SSE__)
    const __m128 factor = _mm_set1_ps(gain);
    const __m128 headroom = _mm_set1_ps(AudioLevelGains::loudnessHeadroom);
    const __m128 lowest = _mm_set1_ps(-AudioLevelGains::ceiling);
    const __m128 highest = _mm_set1_ps(AudioLevelGains::ceiling);
    for (; i + 4 <= count; i += 4) {
        __m128 x = _mm_mul_ps(_mm_loadu_ps(samples + i), factor);
        if constexpr (WithHeadroom)
            x = _mm_mul_ps(x, headroom);
        _mm_storeu_ps(samples + i, _mm_min_ps(highest, _mm_max_ps(lowest, x)));
    }
#endif
    for (; i < count; ++i) {
        float x = samples[i] * gain;
        if constexpr (WithHeadroom)
            x = x * AudioLevelGains::loudnessHeadroom;
        samples[i] = limited(x);
    }
}

} // namespace

float AudioLevelGains::gainForPeak(float targetDBFS, float peakLevelDBFS)
{
    return std::pow(10.0f, (targetDBFS - peakLevelDBFS) / 20.0f);
}

float AudioLevelGains::gainForLoudness(float targetLUFS, float integratedLUFS)
{
    float d = targetLUFS - integratedLUFS;
    d = d >= loudnessGainLimitDB ? loudnessGainLimitDB : std::max(d, -loudnessGainLimitDB);
    return std::pow(10.0f, d / 20.0f);
}

AudioLevelGains AudioLevelGains::forPeak(float targetDBFS, float peakLevelDBFS)
{
    AudioLevelGains gains;
    gains.dbfsGain = gainForPeak(targetDBFS, peakLevelDBFS);
    return gains;
}

AudioLevelGains AudioLevelGains::forLoudness(
    float targetLUFS, const IntegratedLoudnessAnalyzer::Result& measurement)
{
    AudioLevelGains gains;
    if (!measurement.hasGatedBlocks()) {
        platform::foundation::Console::line(noGatedBlocksWarning);
        return gains;
    }
    gains.lufsGain = gainForLoudness(targetLUFS, measurement.integratedLUFS);
    return gains;
}

void AudioLevelGains::apply(float* samples, size_t count) const
{
    // Separate loops keep the per-sample work to the multiplications and the
    // two comparisons of each mode. The loudness product is rounded twice, as
    // (x·gain)·0.98, never folded into one factor.
    if (lufsGain != 1.0f)
        scaleAndLimit<true>(samples, count, lufsGain);
    else if (dbfsGain != 1.0f)
        scaleAndLimit<false>(samples, count, dbfsGain);
}

void AudioLevelGains::apply(platform::media::SampleBuffer& buffer) const
{
    using platform::media::SampleBuffer;
    if (!changesSamples() || buffer.kind() != SampleBuffer::Kind::Audio
        || buffer.audioFormat().sampleFormat != platform::media::SampleFormat::Float32
        || buffer.byteCount() < sizeof(float))
        return;
    const size_t count = buffer.byteCount() / sizeof(float);
    uint8_t* data = buffer.mutableData();
    if (data)
        apply(reinterpret_cast<float*>(data), count);
}

} // namespace ConversionEngine
