#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace platform::media
{

enum class AudioCodec {
    pcm, // linear PCM, 16 or 24 bit integer
    aac, // AAC-LC
    alac, // Apple Lossless
    heAac, // HE-AAC (AAC-LC core + SBR)
    heAacV2, // HE-AAC v2 (+ parametric stereo)
};

// "PCM", "AAC", "ALAC", "HE-AAC", "HE-AAC v2".
QString displayName(AudioCodec codec);

// What an audio writer input encodes. The samples appended may have any rate,
// channel count and sample format; the input converts them to these.
struct AudioOutputSettings {
    AudioCodec codec = AudioCodec::aac;
    int sampleRate = 48000;
    int channels = 2;
    uint64_t channelLayoutMask = 0; // AV_CH_* bits; 0: the usual layout for `channels`
    std::optional<int> bitDepth; // PCM and ALAC: 16 or 24; 16 when absent
    std::optional<int64_t> bitRate; // AAC: bits per second; 128 kbit/s per channel when absent

    int effectiveBitDepth() const { return bitDepth.value_or(16); }
    int64_t effectiveBitRate() const { return bitRate.value_or(int64_t { 128000 } * channels); }
};

} // namespace platform::media
