#include "platform/media/AudioEncoderInput.h"

#include "platform/media/AudioSampleConverter.h"
#include "platform/media/WriterErrors.h"

extern "C" {
#include <libavutil/channel_layout.h>
}

#include <cmath>

namespace platform::media
{

AudioEncoderInput::AudioEncoderInput(AssetWriter& writer, const AudioOutputSettings& settings)
    : AssetWriterInput(writer, MediaType::audio)
    , settings_(settings)
{
}

AudioEncoderInput::~AudioEncoderInput() = default;

void AudioEncoderInput::open(AssetFileType fileType, bool globalHeader)
{
    encoder_ = createAudioEncoder(settings_, fileType, globalHeader);

    CodecParametersPtr parameters(avcodec_parameters_alloc());
    if (!parameters)
        WriterErrors::check(AVERROR(ENOMEM), "Describing the audio stream", QString());
    encoder_->copyParameters(parameters.get());
    converter_
        = std::make_unique<AudioSampleConverter>(encoder_->sampleRate(), parameters->ch_layout);
    sink_ = [this](PacketPtr packet) { writeEncoded(std::move(packet)); };
}

void AudioEncoderInput::describeStream(AVStream* stream) const
{
    encoder_->copyParameters(stream->codecpar);
    stream->time_base = AVRational { 1, encoder_->sampleRate() };
}

bool AudioEncoderInput::encode(const SampleBuffer& buffer, MediaTime sessionStart)
{
    const AudioBufferFormat& format = buffer.audioFormat();
    int frames = buffer.frameCount();
    const uint8_t* data = buffer.data();
    if (frames <= 0 || !data)
        return frames == 0;

    if (!started_) {
        const MediaTime offset = buffer.presentationTime().isValid()
            ? buffer.presentationTime() - sessionStart
            : MediaTime::zero();
        const double seconds = offset.seconds();
        if (seconds < 0) {
            // Samples before the session start are not part of the output.
            const auto skip = static_cast<int64_t>(std::llround(-seconds * format.sampleRate));
            if (skip >= frames)
                return true;
            data += skip * format.bytesPerFrame();
            frames -= static_cast<int>(skip);
        } else {
            startOffset_ = std::llround(seconds * encoder_->sampleRate());
        }
        started_ = true;
    }

    const std::span<const float> samples = converter_->convert(format, data, frames);
    encodeSamples(samples.data(), samples.size());
    return true;
}

void AudioEncoderInput::drain()
{
    const std::span<const float> rest = converter_->flush();
    encodeSamples(rest.data(), rest.size());
    encoder_->finish(sink_);
}

void AudioEncoderInput::encodeSamples(const float* samples, size_t sampleCount)
{
    const auto frames = static_cast<int>(sampleCount / static_cast<size_t>(encoder_->channels()));
    if (frames > 0)
        encoder_->encode(samples, frames, sink_);
}

void AudioEncoderInput::writeEncoded(PacketPtr packet)
{
    if (packet->pts != AV_NOPTS_VALUE)
        packet->pts += startOffset_;
    if (packet->dts != AV_NOPTS_VALUE)
        packet->dts += startOffset_;
    writePacket(packet.get(), AVRational { 1, encoder_->sampleRate() });
}

} // namespace platform::media
