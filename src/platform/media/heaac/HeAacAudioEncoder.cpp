#include "platform/media/heaac/HeAacAudioEncoder.h"

#include "platform/foundation/Console.h"
#include "platform/media/WriterErrors.h"
#include "platform/media/heaac/HeAacStreamPlan.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/mem.h>
}

#include <algorithm>
#include <cmath>
#include <cstring>

namespace platform::media
{

namespace
{

HeAacConfig configFor(const AudioOutputSettings& settings)
{
    HeAacConfig config;
    config.sampleRate = settings.sampleRate;
    config.channels = settings.channels;
    // No rate asked for: the encoder's own default suits the profile.
    config.bitRate = settings.bitRate.value_or(0);
    config.parametricStereo = settings.codec == AudioCodec::heAacV2;
    return config;
}

} // namespace

std::optional<QString> HeAacAudioEncoder::settingsProblem(const AudioOutputSettings& settings)
{
    if (settings.bitRate && *settings.bitRate <= 0)
        return QStringLiteral("Invalid %1 bit rate %2")
            .arg(displayName(settings.codec))
            .arg(*settings.bitRate);
    const HeAacConfig config = configFor(settings);
    // Mono input for HE-AAC v2 is coded as HE-AAC (the encoder says so when
    // it is created), so it is checked as such.
    const bool parametricStereo = config.parametricStereo && config.channels == 2;
    QString why;
    if (!heaac::HeAacStreamPlan::make(
            config.sampleRate, config.channels, config.bitRate, parametricStereo, &why))
        return why;
    return std::nullopt;
}

HeAacAudioEncoder::HeAacAudioEncoder(const AudioOutputSettings& settings)
    : inputChannels_(settings.channels)
{
    MediaError error;
    encoder_ = HeAacEncoder::create(configFor(settings), &error);
    if (!encoder_)
        throw MediaException(WriterErrors::make(MediaErrorCode::encoderNotFound,
            QStringLiteral("The %1 encoder cannot code this stream: %2")
                .arg(displayName(settings.codec), error.description)));
    const int frame = encoder_->frameSize();
    leadIn_ = (frame - encoder_->primingSamples() % frame) % frame;
}

HeAacAudioEncoder::~HeAacAudioEncoder() = default;

int HeAacAudioEncoder::sampleRate() const
{
    return encoder_->sampleRate();
}

void HeAacAudioEncoder::copyParameters(AVCodecParameters* parameters) const
{
    // The container counts time at the AAC core's rate, half the output
    // rate: every packet lasts 1024 ticks, the priming half its samples.
    // FFmpeg's decoder reads a container's skip count for an SBR stream in
    // core samples and doubles it; at the output rate it would drop the
    // first priming-many samples of the input as well. The output rate
    // itself is in the AudioSpecificConfig.
    parameters->codec_type = AVMEDIA_TYPE_AUDIO;
    parameters->codec_id = AV_CODEC_ID_AAC;
    parameters->codec_tag = 0;
    parameters->profile = encoder_->parametricStereo() ? FF_PROFILE_AAC_HE_V2 : FF_PROFILE_AAC_HE;
    parameters->format = AV_SAMPLE_FMT_FLTP;
    parameters->sample_rate = encoder_->sampleRate() / 2;
    av_channel_layout_uninit(&parameters->ch_layout);
    // HE-AAC v2 is described by its core as the AudioSpecificConfig names
    // it: one channel, which parametric stereo decodes to two. A QuickTime
    // file's channel layout box is then the mono one its muxer writes for
    // that (with none, the muxer warns), and agrees with the configuration
    // (a stereo box would not: FFmpeg's reader warns and drops it). An MP4
    // sample entry counts two channels whatever the layout.
    av_channel_layout_default(
        &parameters->ch_layout, encoder_->parametricStereo() ? 1 : encoder_->outputChannels());
    parameters->bit_rate = encoder_->bitRate();
    parameters->frame_size = encoder_->frameSize() / 2;
    parameters->initial_padding = priming() / 2;

    const std::vector<uint8_t>& config = encoder_->audioSpecificConfig();
    av_freep(&parameters->extradata);
    parameters->extradata_size = 0;
    parameters->extradata
        = static_cast<uint8_t*>(av_mallocz(config.size() + AV_INPUT_BUFFER_PADDING_SIZE));
    if (!parameters->extradata)
        WriterErrors::check(AVERROR(ENOMEM), "Describing the audio stream", QString());
    std::memcpy(parameters->extradata, config.data(), config.size());
    parameters->extradata_size = static_cast<int>(config.size());
}

void HeAacAudioEncoder::encode(const float* interleaved, int frameCount, const PacketSink& sink)
{
    if (frameCount <= 0)
        return;
    if (!ledIn_) {
        ledIn_ = true;
        const std::vector<float> silence(static_cast<size_t>(leadIn_) * inputChannels_, 0.0f);
        take(encoder_->encode(silence.data(), leadIn_), sink);
    }
    framesFed_ += frameCount;
    take(encoder_->encode(interleaved, frameCount), sink);
}

void HeAacAudioEncoder::finish(const PacketSink& sink)
{
    if (framesFed_ == 0) {
        // Nothing was fed: no packet of priming alone.
        pending_.clear();
        return;
    }
    take(encoder_->flush(), sink);
    // What is left reaches past the last sample fed: the packets end there.
    for (Pending& held : pending_) {
        AVPacket* packet = held.packet.get();
        if (packet->pts >= framesFed_)
            continue;
        packet->duration = framesFed_ - packet->pts;
        hand(std::move(held.packet), sink);
    }
    pending_.clear();
    reportWrittenRate();
}

void HeAacAudioEncoder::hand(PacketPtr packet, const PacketSink& sink)
{
    bytesWritten_ += packet->size;
    sink(std::move(packet));
}

void HeAacAudioEncoder::reportWrittenRate() const
{
    // Under a second the fixed cost of the first frames blurs the figure.
    const int rate = encoder_->sampleRate();
    if (rate <= 0 || framesFed_ < rate)
        return;
    const double seconds = static_cast<double>(framesFed_) / rate;
    const double written = static_cast<double>(bytesWritten_) * 8.0 / seconds;
    const double set = static_cast<double>(encoder_->bitRate());
    if (written >= set * 0.9 && written <= set * 1.1)
        return;
    const auto kilobits = [](double bitsPerSecond) {
        return QString::number(std::round(bitsPerSecond / 100.0) / 10.0) + QStringLiteral(" kb/s");
    };
    const QString codec
        = encoder_->parametricStereo() ? QStringLiteral("HE-AAC v2") : QStringLiteral("HE-AAC");
    if (written < set)
        foundation::Console::line(QStringLiteral(
            "⚠️ %1 wrote %2, less than the %3 set: the AAC core spends no more on "
            "this sound")
                                      .arg(codec, kilobits(written), kilobits(set)));
    else
        foundation::Console::line(
            QStringLiteral("⚠️ %1 wrote %2, more than the %3 set: the encoder needs more for "
                           "this sound")
                .arg(codec, kilobits(written), kilobits(set)));
}

void HeAacAudioEncoder::take(std::vector<HeAacPacket> packets, const PacketSink& sink)
{
    for (const HeAacPacket& coded : packets) {
        PacketPtr packet(av_packet_alloc());
        if (!packet || av_new_packet(packet.get(), static_cast<int>(coded.data.size())) < 0)
            WriterErrors::check(AVERROR(ENOMEM), "Allocating an audio packet", QString());
        std::memcpy(packet->data, coded.data.data(), coded.data.size());
        // Times count from the first sample of the input, after the lead-in.
        const int64_t pts = coded.pts - leadIn_;
        packet->pts = pts;
        packet->dts = pts;
        packet->duration = coded.duration;
        pending_.push_back({ std::move(packet), pts + coded.duration });
    }
    // A packet whose samples all lie within the input is final; one reaching
    // beyond waits, since later input or the end decides its length.
    while (!pending_.empty() && pending_.front().end <= framesFed_) {
        hand(std::move(pending_.front().packet), sink);
        pending_.pop_front();
    }
}

} // namespace platform::media
