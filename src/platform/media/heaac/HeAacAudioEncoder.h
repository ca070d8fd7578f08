#pragma once

#include "platform/media/AudioEncoder.h"
#include "platform/media/heaac/HeAacEncoder.h"

#include <QString>

#include <deque>
#include <memory>
#include <optional>
#include <vector>

namespace platform::media
{

// The writer's AudioEncoder for HE-AAC and HE-AAC v2: our own HeAacEncoder
// behind the writer's encoder seam. The stream is described as AAC with the
// encoder's AudioSpecificConfig (which names the output rate) and timed at
// the core's rate, half the output rate, as decoders of SBR streams expect
// a container to count: 1024 ticks a packet, the priming as initial_padding
// and the start of the edit list. Packet times handed to the sink are still
// in samples of the output rate; the muxer rescales them.
//
// The last packet decodes past the end of the input; its duration is cut to
// the samples that were fed, so the muxer's edit list ends the track where
// the input ended.
//
// Silence in front of the input makes the priming a whole number of
// packets, so the edit list starts where a packet starts. FFmpeg's MP4
// reader (5.1) keeps a packet that begins before the edit's start only when
// the edit reaches past that packet's share of the skip, and for the last
// packet of a track it takes the edit's length for the packet's: a sound
// shorter than the skip into its last packet (up to about 20 ms) would be
// read as nothing at all.
//
// How much the stream costs depends on the sound (two alike channels cost
// little more than one; at low rates, speech can cost well over the rate
// set), so the rate set beforehand is an aim: when the stream comes out more
// than a tenth under or over it, the console says what was really written.
class HeAacAudioEncoder final : public AudioEncoder
{
public:
    // Why `settings` (codec heAac or heAacV2) cannot be encoded, or nothing.
    // Cheap: the writer asks when an input is added, before any file exists.
    static std::optional<QString> settingsProblem(const AudioOutputSettings& settings);

    // Throws MediaException when the encoder refuses the settings.
    explicit HeAacAudioEncoder(const AudioOutputSettings& settings);
    ~HeAacAudioEncoder() override;

    void copyParameters(AVCodecParameters* parameters) const override;
    int sampleRate() const override;
    // The channels it takes: those of the settings.
    int channels() const override { return inputChannels_; }

    void encode(const float* interleaved, int frameCount, const PacketSink& sink) override;
    void finish(const PacketSink& sink) override;

private:
    struct Pending {
        PacketPtr packet;
        int64_t end = 0; // pts + duration
    };

    // Queues packets, then hands on those that end within the samples fed.
    void take(std::vector<HeAacPacket> packets, const PacketSink& sink);
    void hand(PacketPtr packet, const PacketSink& sink);
    // The encoder's priming and the lead-in: a whole number of packets.
    int priming() const { return encoder_->primingSamples() + leadIn_; }
    // Says so when the stream came out well under or over the rate it was set to.
    void reportWrittenRate() const;

    std::unique_ptr<HeAacEncoder> encoder_;
    int inputChannels_ = 0;
    int leadIn_ = 0; // samples of silence fed before the input
    bool ledIn_ = false;
    int64_t framesFed_ = 0;
    int64_t bytesWritten_ = 0; // payload handed to the sink
    std::deque<Pending> pending_;
};

} // namespace platform::media
