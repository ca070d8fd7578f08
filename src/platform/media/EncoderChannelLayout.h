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
std::optional<AVChannelLayout> encoderChannelLayout(
    const AVCodec& codec, const AVChannelLayout& requested);

} // namespace platform::media
