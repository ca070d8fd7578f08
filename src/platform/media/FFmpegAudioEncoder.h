#pragma once

#include "platform/media/AudioEncoder.h"
#include "platform/media/SampleBuffer.h"

#include <QString>

#include <optional>
#include <vector>

namespace platform::media
{

// An AudioEncoder over one of libavcodec's encoders (PCM, AAC-LC, ALAC).
// Samples collect in a FIFO and go to the encoder in frames of its own frame
// size (1024 for AAC), converted from float to the encoder's sample format.
// The channels are coded in the layout the settings ask for, or, where the
// encoder takes only its own layout for that many channels, in that one:
// the samples handed in keep their order and are only labelled anew.
class FFmpegAudioEncoder final : public AudioEncoder
{
public:
    struct Config {
        const char* encoderName = nullptr; // "aac", "alac", "pcm_s16be", ...
        AVSampleFormat sampleFormat = AV_SAMPLE_FMT_NONE;
        int bitsPerRawSample = 0; // 24 for 24-bit ALAC, else 0
        int profile = FF_PROFILE_UNKNOWN;
        int64_t bitRate = 0;
    };

    FFmpegAudioEncoder(
        const Config& config, const AudioOutputSettings& settings, bool globalHeader);

    // Why the encoder cannot code the settings' channels (it has no layout
    // with that many), or nothing. A missing encoder is no problem here: it
    // is reported when the encoder is opened.
    static std::optional<QString> settingsProblem(
        const Config& config, const AudioOutputSettings& settings);
    ~FFmpegAudioEncoder() override;

    void copyParameters(AVCodecParameters* parameters) const override;
    int sampleRate() const override { return context_->sample_rate; }
    int channels() const override { return context_->ch_layout.nb_channels; }

    void encode(const float* interleaved, int frameCount, const PacketSink& sink) override;
    void finish(const PacketSink& sink) override;

private:
    void encodeFrame(int frameCount, const PacketSink& sink);
    void sendAndDrain(const AVFrame* frame, const PacketSink& sink);

    CodecContextPtr context_;
    AudioFifoPtr fifo_;
    SwrContextPtr formatConverter_; // float interleaved → the encoder's sample format
    std::vector<float> chunk_;
    int frameSize_ = 0;
    bool fixedFrameSize_ = false; // every frame but a short last one must be frameSize_
    int64_t nextPts_ = 0;
};

} // namespace platform::media
