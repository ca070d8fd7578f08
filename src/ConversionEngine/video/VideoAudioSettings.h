#pragma once

#include <cstdint>
#include <optional>

namespace ConversionEngine
{

// The basic facts of the source's first audio track, when its format is described.
struct SourceAudioFormat {
    double sampleRate = 0;
    int channelsPerFrame = 0;
};

// The sound of a video output: always AAC, 128 kbit/s per channel.
struct VideoAudioSettings {
    int sampleRate = 48000;
    int channels = 2;
    int64_t bitRate = 256000; // bits per second

    bool operator==(const VideoAudioSettings&) const = default;
};

// 44.1, 48 and 96 kHz are kept, any other rate becomes 48 kHz; the channel
// count is kept up to 6 (the reader mixes more down). Without a description,
// or one that names no channels, the output is 48 kHz stereo. Prints the
// source and output lines when there is a description.
VideoAudioSettings videoAudioSettings(const std::optional<SourceAudioFormat>& source);

} // namespace ConversionEngine
