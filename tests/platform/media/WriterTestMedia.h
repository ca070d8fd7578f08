#pragma once

// Synthetic media for the writer tests: sine tones as PCM sample buffers and
// a moving test pattern as video frames, made on the spot.

#include "platform/media/SampleBuffer.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/log.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include <QFileInfo>
#include <QString>

#include <cmath>
#include <cstring>
#include <numbers>
#include <ostream>
#include <stdexcept>
#include <vector>

// Readable QStrings in test failure messages.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace writertest
{

using namespace platform::media;

// The encoders' informational chatter would drown the test output.
inline void quietFFmpeg()
{
    av_log_set_level(AV_LOG_ERROR);
}

inline bool fileExists(const QString& path)
{
    return QFileInfo::exists(path);
}

// `frames` frames of a sine at `frequency` Hz and `amplitude` (0…1), the
// same in every channel, starting at frame `start` of the tone.
inline SampleBuffer sine(SampleFormat format, int sampleRate, int channels, int64_t start,
    int frames, double frequency = 1000.0, double amplitude = 0.5)
{
    const AudioBufferFormat bufferFormat { sampleRate, channels, format, 0 };
    std::vector<uint8_t> bytes(static_cast<size_t>(frames) * bufferFormat.bytesPerFrame());
    for (int i = 0; i < frames; ++i) {
        const double t = static_cast<double>(start + i) / sampleRate;
        const double value = amplitude * std::sin(2.0 * std::numbers::pi * frequency * t);
        for (int c = 0; c < channels; ++c) {
            const size_t index = static_cast<size_t>(i) * channels + c;
            if (format == SampleFormat::Int16) {
                const auto sample = static_cast<int16_t>(std::lround(value * 32767.0));
                std::memcpy(bytes.data() + index * 2, &sample, 2);
            } else {
                const auto sample = static_cast<float>(value);
                std::memcpy(bytes.data() + index * 4, &sample, 4);
            }
        }
    }
    return SampleBuffer::audio(bufferFormat, std::move(bytes), MediaTime(start, sampleRate));
}

// One picture of the moving pattern: a horizontal grey ramp that darkens
// over time, with a white bar that moves one step per picture. Made in RGB
// and converted to `format`.
inline FramePtr testPattern(int width, int height, AVPixelFormat format, int index)
{
    FramePtr rgb(av_frame_alloc());
    rgb->format = AV_PIX_FMT_RGB24;
    rgb->width = width;
    rgb->height = height;
    if (av_frame_get_buffer(rgb.get(), 0) < 0)
        throw std::runtime_error("frame");
    const int bar = (index * 8) % width;
    for (int y = 0; y < height; ++y) {
        uint8_t* row = rgb->data[0] + static_cast<ptrdiff_t>(y) * rgb->linesize[0];
        for (int x = 0; x < width; ++x) {
            const bool inBar = x >= bar && x < bar + 8;
            const auto level
                = static_cast<uint8_t>(inBar ? 235 : std::max(16, 200 - 4 * index) * x / width);
            row[3 * x] = level;
            row[3 * x + 1] = level;
            row[3 * x + 2] = static_cast<uint8_t>(inBar ? 235 : 64);
        }
    }
    if (format == AV_PIX_FMT_RGB24)
        return rgb;

    FramePtr out(av_frame_alloc());
    out->format = format;
    out->width = width;
    out->height = height;
    if (av_frame_get_buffer(out.get(), 0) < 0)
        throw std::runtime_error("frame");
    SwsContext* scaler = sws_getContext(width, height, AV_PIX_FMT_RGB24, width, height, format,
        SWS_BICUBIC, nullptr, nullptr, nullptr);
    if (!scaler)
        throw std::runtime_error("scaler");
    sws_scale(scaler, rgb->data, rgb->linesize, 0, height, out->data, out->linesize);
    sws_freeContext(scaler);
    return out;
}

inline SampleBuffer videoBuffer(const FramePtr& frame, MediaTime time, MediaTime duration)
{
    return SampleBuffer::video(frame.get(), time, duration);
}

} // namespace writertest
