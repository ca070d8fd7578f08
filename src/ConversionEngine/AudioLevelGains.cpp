#include "ConversionEngine/AudioLevelGains.h"

#include "platform/foundation/Console.h"

#include <algorithm>
#include <cmath>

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

// Runs `stage` over the samples in fixed-size groups, which the compiler turns
// into packed instructions; the remainder goes one by one.
template <typename Stage> void forEachSample(float* samples, size_t count, Stage stage)
{
    constexpr size_t kGroup = 16;
    size_t i = 0;
    for (; i + kGroup <= count; i += kGroup)
        for (size_t k = 0; k < kGroup; ++k)
            samples[i + k] = stage(samples[i + k]);
    for (; i < count; ++i)
        samples[i] = stage(samples[i]);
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
    if (lufsGain != 1.0f) {
        const float gain = lufsGain;
        forEachSample(
            samples, count, [gain](float x) { return limited((x * gain) * loudnessHeadroom); });
    } else if (dbfsGain != 1.0f) {
        const float gain = dbfsGain;
        forEachSample(samples, count, [gain](float x) { return limited(x * gain); });
    }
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
