/*
 * Keeps the largest sample magnitude seen over any number of addSamples calls, along with whether
 * any sample was NaN or infinite. level turns that into dBFS or fails, and measure drives a fresh
 * meter over a whole SampleBufferSource.
 */
#include "ConversionEngine/levels/PeakLevelMeter.h"

#include "ConversionEngine/errors/ConversionError.h"

#include <cfloat>
#include <cmath>

namespace ConversionEngine
{

using platform::media::SampleBuffer;
using platform::media::SampleFormat;

void PeakLevelMeter::addSamples(const float* samples, size_t count)
{
    // Independent lanes, so that the loop becomes packed max/compare
    // instructions without reassociating anything.
    constexpr size_t kLanes = 16;
    float peaks[kLanes] = {};
    int nonFinite[kLanes] = {};
    size_t i = 0;
    for (; i + kLanes <= count; i += kLanes) {
        for (size_t lane = 0; lane < kLanes; ++lane) {
            const float magnitude = std::fabs(samples[i + lane]);
            peaks[lane] = magnitude > peaks[lane] ? magnitude : peaks[lane];
            // !(magnitude <= FLT_MAX) is true for infinity and also for NaN, since every
            // comparison with NaN is false. NaN never wins the max comparison either, so it cannot
            // become the peak.
            nonFinite[lane] |= !(magnitude <= FLT_MAX);
        }
    }
    // The tail starts from the stored peak_, so the lanes, the leftover samples and earlier calls
    // merge into one maximum. For example, a count of 35 runs two lane rounds and 3 tail samples.
    float peak = peak_;
    bool anyNonFinite = nonFinite_;
    for (; i < count; ++i) {
        const float magnitude = std::fabs(samples[i]);
        peak = magnitude > peak ? magnitude : peak;
        anyNonFinite = anyNonFinite || !(magnitude <= FLT_MAX);
    }
    for (size_t lane = 0; lane < kLanes; ++lane) {
        peak = peaks[lane] > peak ? peaks[lane] : peak;
        anyNonFinite = anyNonFinite || nonFinite[lane] != 0;
    }
    peak_ = peak;
    nonFinite_ = anyNonFinite;
}

PeakLevelMeter::Level PeakLevelMeter::level() const
{
    if (nonFinite_)
        throw ConversionError::conversionFailed(QStringLiteral(
            "Cannot measure the peak level: the audio holds samples that are not finite numbers"));
    // The 1e-12 floor keeps log10 finite for silence, giving −240. A peak of 0.5 gives about −6.02
    // dB.
    return Level { 20.0f * std::log10(peak_ + 1e-12f), peak_ };
}

PeakLevelMeter::Level PeakLevelMeter::measure(const SampleBufferSource& nextBuffer)
{
    PeakLevelMeter meter;
    while (std::optional<SampleBuffer> buffer = nextBuffer()) {
        if (buffer->kind() != SampleBuffer::Kind::Audio || buffer->byteCount() == 0)
            continue;
        if (buffer->audioFormat().sampleFormat != SampleFormat::Float32)
            throw ConversionError::conversionFailed(QStringLiteral(
                "Cannot measure the peak level: the audio is not in 32-bit float samples"));
        // The count is in samples over all channels, so the channel layout does not matter here.
        meter.addSamples(
            reinterpret_cast<const float*>(buffer->data()), buffer->byteCount() / sizeof(float));
    }
    return meter.level();
}

} // namespace ConversionEngine
