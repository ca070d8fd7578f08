#pragma once

#include "platform/media/MediaError.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace platform::media
{

struct HeAacConfig {
    int sampleRate = 48000; // output rate: 16000 … 96000 (HE-AAC v2: at most 48000)
    int channels = 2; // input channels, 1 or 2
    int64_t bitRate = 0; // total bits per second; 0 picks a default
    bool parametricStereo = false; // HE-AAC v2 (needs stereo input)
};

// One access unit: a raw AAC frame with its SBR (and PS) data. Times are in
// samples at the output rate; pts already accounts for the priming samples,
// so the first packet starts before zero.
struct HeAacPacket {
    std::vector<uint8_t> data;
    int64_t pts = 0;
    int64_t duration = 0;
};

// HE-AAC (AAC-LC core + SBR) and HE-AAC v2 (+ parametric stereo) encoder for
// mono and stereo input, built on FFmpeg's native AAC-LC encoder for the core.
//
// Feed interleaved float samples at the output rate (full scale ±1) in any
// portions; every packet decodes to frameSize() samples per channel. A muxer
// sets the stream up as AAC with the AudioSpecificConfig as extradata, the
// output rate, outputChannels() channels, frame size 2048 and
// initial_padding = primingSamples(); decoded sample t then belongs to input
// sample t − primingSamples(). The last packet reaches past the input's end:
// the muxer trims the stream to the number of frames it fed (edit list).
//
// One encoder serves one stream, on one thread at a time. encode() and
// flush() throw MediaException when FFmpeg's encoder fails.
class HeAacEncoder
{
public:
    // No value when the configuration cannot be coded; `error` then says why.
    static std::unique_ptr<HeAacEncoder> create(const HeAacConfig& config, MediaError* error);
    ~HeAacEncoder();
    HeAacEncoder(const HeAacEncoder&) = delete;
    HeAacEncoder& operator=(const HeAacEncoder&) = delete;

    // The stream's AudioSpecificConfig (the decoder's extradata, the esds
    // DecoderSpecificInfo).
    const std::vector<uint8_t>& audioSpecificConfig() const;
    int primingSamples() const;
    int frameSize() const { return 2048; }
    int sampleRate() const;
    // Channels a decoder outputs: 2 for HE-AAC v2.
    int outputChannels() const;
    bool parametricStereo() const;
    // The total bit rate aimed at, and the share the AAC core gets.
    int64_t bitRate() const;
    int64_t coreBitRate() const;

    // Throw MediaException when the AAC encoder fails.
    std::vector<HeAacPacket> encode(const float* interleaved, int frames);
    // Codes what is still buffered, up to the packet that holds the last
    // input sample. The encoder takes no input afterwards.
    std::vector<HeAacPacket> flush();

private:
    struct Impl;
    explicit HeAacEncoder(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

} // namespace platform::media
