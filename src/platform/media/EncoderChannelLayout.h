#pragma once

#include "platform/media/AudioOutputSettings.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
}

#include <optional>

namespace platform::media
{

// The layout the settings ask for: their mask's, or FFmpeg's usual layout
// for their channel count. Always in native order (needs no uninit).
AVChannelLayout requestedChannelLayout(const AudioOutputSettings& settings);

// The layout `codec` codes `requested` in. Some encoders take one layout per
// channel count (ALAC's 8 channels are FL FR FC LFE BL BR FLC FRC, which
// FFmpeg names "7.1(wide)"); for them a layout they do not list gives way to
// theirs with as many channels, and the channels keep their order. Encoders
// that list nothing take any layout. Nothing when the encoder has no layout
// with that many channels (FFmpeg's AC-3 encoder has none for 8). `requested`
// is in native order, as requestedChannelLayout gives it.
//
// FFmpeg's AAC encoder lists nothing and takes any layout, but codes only
// those of AAC's channel configurations (mono, stereo, 3.0, 4.0, 5.0, 5.1,
// 7.1) by their number; any other goes into a program config element, which
// decoders read back as a layout without names, or not at all. A layout that
// differs from a configuration only in its surround pair being named side
// rather than back (5.0 and 5.1 as AC-3, DTS and E-AC-3 name them) is coded
// as that configuration: AAC's surround pair is the side pair, in the same
// place.
std::optional<AVChannelLayout> encoderChannelLayout(
    const AVCodec& codec, const AVChannelLayout& requested);

} // namespace platform::media
