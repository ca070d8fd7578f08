/*
 * Converts appended interleaved PCM to float at a fixed output rate and layout through one
 * swresample context, rebuilt whenever the input format changes. Float that already matches the
 * output passes straight through without a context. drainInto feeds the context and appends what
 * it produces to output_. Before a context is replaced or dropped, drainInto with no input empties
 * what it still buffers into output_, so the old format's tail comes out ahead of the new samples.
 * flush does the same at the end of the stream.
 */
#include "platform/media/AudioSampleConverter.h"

#include "platform/media/WriterErrors.h"

#include <algorithm>

namespace platform::media
{

namespace
{

// Every libav call here is checked through WriterErrors with no extra detail.
int check(int averror, const char* what)
{
    return WriterErrors::check(averror, what, QString());
}

} // namespace

AudioSampleConverter::AudioSampleConverter(int outputRate, const AVChannelLayout& outputLayout)
    : outputRate_(outputRate)
{
    // The converter owns its copy of the layout; the destructor releases it.
    check(av_channel_layout_copy(&outputLayout_, &outputLayout), "Setting the channel layout");
}

AudioSampleConverter::~AudioSampleConverter()
{
    av_channel_layout_uninit(&outputLayout_);
}

bool AudioSampleConverter::isOutputFormat(const AudioBufferFormat& format) const
{
    return format.sampleFormat == SampleFormat::Float32 && format.sampleRate == outputRate_
        && format.channels == outputLayout_.nb_channels;
}

std::span<const float> AudioSampleConverter::convert(
    const AudioBufferFormat& format, const uint8_t* data, int frameCount)
{
    if (isOutputFormat(format)) {
        // Float at the output's rate and channel count: the resampler would
        // only copy the samples (each channel stays in its place, see above).
        const size_t count = size_t(std::max(frameCount, 0)) * size_t(format.channels);
        const auto* samples = reinterpret_cast<const float*>(data);
        if (!resampler_)
            return { samples, count };
        // What the set-up for the previous format still holds comes first.
        output_.clear();
        // Emptying the old context first keeps its tail ahead of these samples; output_, not the
        // caller's data, is returned this time.
        drainInto(nullptr, 0);
        // With no context left, later output-format buffers take the pass-through path again.
        resampler_.reset();
        output_.insert(output_.end(), samples, samples + count);
        return output_;
    }
    output_.clear();
    // A context is built for the first buffer and for any change of format; the old one's tail
    // goes into output_ first.
    if (!resampler_ || !(format == inputFormat_)) {
        if (resampler_)
            drainInto(nullptr, 0);
        configure(format);
    }
    drainInto(data, frameCount);
    return output_;
}

std::span<const float> AudioSampleConverter::flush()
{
    output_.clear();
    if (resampler_)
        drainInto(nullptr, 0);
    return output_;
}

void AudioSampleConverter::configure(const AudioBufferFormat& format)
{
    if (format.sampleRate <= 0 || format.channels <= 0)
        throw MediaException(WriterErrors::make(MediaErrorCode::unknown,
            QStringLiteral("Audio samples without a sample rate or channel count")));
    AVChannelLayout inputLayout {};
    // The output's own layout is given to input of the same channel count, so swresample resamples
    // without remixing. Otherwise a mask is used only when its bit count matches the channel
    // count, e.g. mask 0x3 with 2 channels; anything else gets the default layout for that count.
    if (format.channels == outputLayout_.nb_channels)
        check(av_channel_layout_copy(&inputLayout, &outputLayout_), "Setting the channel layout");
    else if (format.channelLayoutMask != 0
        && __builtin_popcountll(format.channelLayoutMask) == format.channels)
        check(av_channel_layout_from_mask(&inputLayout, format.channelLayoutMask),
            "Setting the channel layout");
    else
        av_channel_layout_default(&inputLayout, format.channels);

    const AVSampleFormat inputSampleFormat
        = format.sampleFormat == SampleFormat::Int16 ? AV_SAMPLE_FMT_S16 : AV_SAMPLE_FMT_FLT;
    SwrContext* resampler = nullptr;
    const int result = swr_alloc_set_opts2(&resampler, &outputLayout_, AV_SAMPLE_FMT_FLT,
        outputRate_, &inputLayout, inputSampleFormat, format.sampleRate, 0, nullptr);
    av_channel_layout_uninit(&inputLayout);
    // The context is owned before its result is checked, so a throw still frees it.
    resampler_.reset(resampler);
    check(result, "Creating the resampler");
    check(swr_init(resampler_.get()), "Opening the resampler");
    // Reached only after a successful init; later calls to convert compare against it to notice a
    // change of format.
    inputFormat_ = format;
}

void AudioSampleConverter::drainInto(const uint8_t* data, int frameCount)
{
    const int channels = outputLayout_.nb_channels;
    // swr_get_out_samples bounds the output of frameCount more frames plus what the context holds;
    // output_ grows by that many frames times channels after what it already holds, then is cut
    // back to what swr_convert produced.
    const int room = check(swr_get_out_samples(resampler_.get(), frameCount), "Resampling audio");
    if (room <= 0)
        return;
    const size_t start = output_.size();
    output_.resize(start + static_cast<size_t>(room) * static_cast<size_t>(channels));
    auto* out = reinterpret_cast<uint8_t*>(output_.data() + start);
    const uint8_t* in = data;
    // A null input makes swr_convert empty its buffered samples instead of taking new ones.
    const int produced
        = check(swr_convert(resampler_.get(), &out, room, data ? &in : nullptr, frameCount),
            "Resampling audio");
    output_.resize(start + static_cast<size_t>(produced) * static_cast<size_t>(channels));
}

} // namespace platform::media
