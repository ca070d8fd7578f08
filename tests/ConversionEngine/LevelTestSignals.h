#pragma once

// Test signals for the level measurements: tones at a dBFS level, silences,
// sequences of both with a continuous phase, and a sample-buffer source that
// hands a signal out in reader-sized pieces.

#include "ConversionEngine/errors/ConversionError.h"
#include "ConversionEngine/levels/SampleBufferSource.h"
#include "platform/media/SampleBuffer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <optional>
#include <vector>

namespace LevelTestSignals
{

// A stretch of a sequence: a 1 kHz sine whose peak is `dbfs` in every
// channel, or digital silence.
struct Segment {
    double seconds;
    std::optional<double> dbfs; // nothing: silence
};

inline Segment tone(double seconds, double dbfs)
{
    return { seconds, dbfs };
}
inline Segment silence(double seconds)
{
    return { seconds, std::nullopt };
}

// Interleaved float samples; the sine runs on from one segment to the next.
inline std::vector<float> sequence(double sampleRate, int channels,
    const std::vector<Segment>& segments, double frequency = 1000.0)
{
    std::vector<float> samples;
    size_t frame = 0;
    for (const Segment& segment : segments) {
        const size_t frames = static_cast<size_t>(std::llround(segment.seconds * sampleRate));
        const double amplitude = segment.dbfs ? std::pow(10.0, *segment.dbfs / 20.0) : 0.0;
        for (size_t i = 0; i < frames; ++i, ++frame) {
            const double phase
                = 2.0 * std::numbers::pi * frequency * static_cast<double>(frame) / sampleRate;
            const float value = static_cast<float>(amplitude * std::sin(phase));
            for (int c = 0; c < channels; ++c)
                samples.push_back(value);
        }
    }
    return samples;
}

inline std::vector<float> sine(double sampleRate, int channels, double seconds, double dbfs)
{
    return sequence(sampleRate, channels, { tone(seconds, dbfs) });
}

inline platform::media::SampleBuffer floatBuffer(
    const float* samples, size_t count, int sampleRate, int channels)
{
    std::vector<uint8_t> bytes(count * sizeof(float));
    if (count > 0)
        std::memcpy(bytes.data(), samples, bytes.size());
    platform::media::AudioBufferFormat format;
    format.sampleRate = sampleRate;
    format.channels = channels;
    format.sampleFormat = platform::media::SampleFormat::Float32;
    return platform::media::SampleBuffer::audio(
        format, std::move(bytes), platform::media::MediaTime());
}

// Hands out `samples` in buffers of `framesPerBuffer` frames, then nothing.
inline ConversionEngine::SampleBufferSource bufferSource(
    std::vector<float> samples, int sampleRate, int channels, size_t framesPerBuffer = 1024)
{
    size_t position = 0;
    return [samples = std::move(samples), sampleRate, channels, framesPerBuffer,
               position]() mutable -> std::optional<platform::media::SampleBuffer> {
        if (position >= samples.size())
            return std::nullopt;
        const size_t count
            = std::min(framesPerBuffer * static_cast<size_t>(channels), samples.size() - position);
        auto buffer = floatBuffer(samples.data() + position, count, sampleRate, channels);
        position += count;
        return buffer;
    };
}

// ITU-R BS.1770-4 integrated loudness of a sequence, computed from the ideal
// power of each 400 ms block (a sine at X dBFS in each of two channels reads
// X LUFS; every channel adds its power) with the standard's two gates: the
// absolute gate at −70 LUFS, then the relative gate 10 LU below the loudness
// of the blocks that passed the first.
inline double referenceLoudness(int channels, const std::vector<Segment>& segments)
{
    auto powerOf = [channels](const Segment& s) {
        return s.dbfs ? std::pow(10.0, (*s.dbfs + 0.691) / 10.0) * channels / 2.0 : 0.0;
    };
    double total = 0;
    for (const Segment& s : segments)
        total += s.seconds;
    std::vector<double> blocks;
    for (int k = 0; k * 0.1 + 0.4 <= total + 1e-9; ++k) {
        const double start = k * 0.1;
        const double end = start + 0.4;
        double power = 0;
        double segmentStart = 0;
        for (const Segment& s : segments) {
            const double overlap = std::max(
                0.0, std::min(end, segmentStart + s.seconds) - std::max(start, segmentStart));
            power += overlap / 0.4 * powerOf(s);
            segmentStart += s.seconds;
        }
        blocks.push_back(power);
    }
    auto loudness = [](double power) { return 10.0 * std::log10(power) - 0.691; };
    auto gatedMean = [&](double gate) {
        double sum = 0;
        int count = 0;
        for (double p : blocks)
            if (p > 0 && loudness(p) > gate) {
                sum += p;
                ++count;
            }
        return sum / count;
    };
    const double relativeGate = loudness(gatedMean(-70.0)) - 10.0;
    return loudness(gatedMean(std::max(-70.0, relativeGate)));
}

// The reason of the conversionFailed error that `action` throws; nothing when
// it returns normally.
template <typename Action> std::optional<QString> conversionFailureReason(Action&& action)
{
    try {
        action();
    } catch (const ConversionEngine::ConversionError& error) {
        EXPECT_EQ(error.errorCase(), ConversionEngine::ConversionError::Case::conversionFailed);
        return error.reason();
    }
    return std::nullopt;
}

} // namespace LevelTestSignals
