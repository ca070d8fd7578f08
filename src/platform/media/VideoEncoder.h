#pragma once

#include "platform/media/FFmpegPtr.h"
#include "platform/media/VideoOutputSettings.h"

#include <string>

namespace platform::media
{

// Opens the libavcodec encoder for `settings`: libx264 (High profile, CABAC,
// automatic level, average bit rate), libx265 (average bit rate), prores_ks
// (422 standard or 4444, 10-bit, quantiser from the quality). Throws MediaException:
// encoderNotFound when the encoder is missing, unknown when it refuses the settings.
// `threads` 0 takes one per core; 1 gives the same stream for the same
// pictures on every run, which threaded x264 with a bit rate does not.
CodecContextPtr openVideoEncoder(
    const VideoOutputSettings& settings, bool globalHeader, int threads = 0);

// libx265's own parameters for `settings`: quiet logging, and for a 10-bit
// HDR picture its mastering display and light levels (hdr10, master-display,
// max-cll).
std::string x265Parameters(const VideoOutputSettings& settings);

// The prores_ks quantiser for a quality of 0…1: 1 (finest) at 1, 16 at 0.
int proResQuantiser(float quality);

// The sample entry tag the stream is written with (0: the muxer's default).
// HEVC is tagged 'hvc1', the form QuickTime-family players require.
uint32_t videoCodecTag(VideoCodec codec);

} // namespace platform::media
