#pragma once

#include "platform/media/FFmpegPtr.h"
#include "platform/media/SampleBuffer.h"

extern "C" {
#include <libavutil/channel_layout.h>
}

#include <span>
#include <vector>

namespace platform::media
{

// Brings appended PCM (interleaved int16 or float, any rate and channel
// layout) to interleaved float at the output rate and layout, with
// swresample. A change of input format mid-stream is followed.
//
// Only a change of channel count mixes channels. Input with the output's
// count keeps each channel in its place whatever layout it names: between
// two layouts of one count (5.1 with side or back surrounds, 7.1 and ALAC's
// 7.1) a mix would only pour channels into each other.
class AudioSampleConverter
{
public:
    AudioSampleConverter(int outputRate, const AVChannelLayout& outputLayout);
    ~AudioSampleConverter();
    AudioSampleConverter(const AudioSampleConverter&) = delete;
    AudioSampleConverter& operator=(const AudioSampleConverter&) = delete;

    // The converted samples; valid until the next call, and while `data` is,
    // which they may be (float at the output's rate and channel count passes
    // through as it is). Throws MediaException.
    std::span<const float> convert(
        const AudioBufferFormat& format, const uint8_t* data, int frameCount);
    // What the resampler still holds.
    std::span<const float> flush();

private:
    bool isOutputFormat(const AudioBufferFormat& format) const;
    void configure(const AudioBufferFormat& format);
    void drainInto(const uint8_t* data, int frameCount);

    int outputRate_;
    AVChannelLayout outputLayout_ {};
    SwrContextPtr resampler_;
    AudioBufferFormat inputFormat_;
    std::vector<float> output_;
};

} // namespace platform::media
