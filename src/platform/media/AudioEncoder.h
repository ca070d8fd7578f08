#pragma once

#include "platform/media/AssetFileType.h"
#include "platform/media/AudioOutputSettings.h"
#include "platform/media/FFmpegPtr.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace platform::media
{

// Receives each encoded packet, its times in samples of the output rate.
using PacketSink = std::function<void(PacketPtr)>;

// Turns PCM into encoded packets for one audio stream. The writer's audio
// input hands it interleaved float samples already at the output rate and
// channel count; what the encoder does with them is its own affair. This is
// the seam for encoders that are not FFmpeg's (an HE-AAC encoder gives raw
// AAC packets, an AudioSpecificConfig as extradata and its priming).
//
// Packet times count samples from the first one handed in (time 0); priming
// samples an encoder puts in front get negative times and are announced as
// initial_padding. Failures throw MediaException.
class AudioEncoder
{
public:
    virtual ~AudioEncoder() = default;

    // Everything the muxer needs: codec id and tag-relevant fields, rate,
    // channel layout, extradata, frame size, initial_padding. The rate there
    // is what the container counts time in; HE-AAC gives its core's rate.
    virtual void copyParameters(AVCodecParameters* parameters) const = 0;
    // The rate of the samples it takes and of its packet times.
    virtual int sampleRate() const = 0;
    virtual int channels() const = 0;

    virtual void encode(const float* interleaved, int frameCount, const PacketSink& sink) = 0;
    // Encodes what is still buffered and drains the encoder.
    virtual void finish(const PacketSink& sink) = 0;
};

// The encoder for `settings` in a file of `fileType`: FFmpeg's for PCM, AAC
// and ALAC, our own HeAacEncoder for HE-AAC and HE-AAC v2. Throws
// MediaException when the encoder is missing or refuses the settings.
std::unique_ptr<AudioEncoder> createAudioEncoder(
    const AudioOutputSettings& settings, AssetFileType fileType, bool globalHeader);

// The largest sample magnitude the encoder for `codec` takes, or nothing when
// it takes every finite sample (PCM and ALAC clip them to full scale).
// FFmpeg's AAC encoder, which also codes the HE-AAC core, refuses a frame
// whose transform overflows (one sample of about 3·10¹¹) and never finishes
// a frame it cannot fit into its largest packet (loud noise of about 10⁵);
// the limit lies ten times below the lowest of these found.
std::optional<float> largestEncodableSample(AudioCodec codec);

// The highest bit rate FFmpeg's AAC encoder codes for `channels` at
// `sampleRate`: 6144 bits per channel in a frame of 1024 samples, that is
// 6 bits per sample per channel. Asked for more, it codes this much and
// logs that it was asked too much; our encoder is never asked more.
int64_t highestAacBitRate(int sampleRate, int channels);

// Why the encoder for `settings` cannot code them, or nothing: HE-AAC with
// more than two channels or at a rate it has no set-up for, a channel count
// FFmpeg's encoder has no layout for.
std::optional<QString> audioEncoderProblem(
    const AudioOutputSettings& settings, AssetFileType fileType);

} // namespace platform::media
