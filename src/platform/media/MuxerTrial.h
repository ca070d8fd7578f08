#pragma once

#include "platform/media/AssetFileType.h"

extern "C" {
#include <libavcodec/codec_par.h>
#include <libavutil/rational.h>
}

#include <QString>

#include <optional>

namespace platform::media
{

// Whether the muxer of `fileType` takes a stream described by `parameters`
// (as a copy writes it: the muxer picks its own tag): the muxer's reason
// when it refuses, nothing when it takes it. Asks the muxer's codec table
// first, then sets a muxer up for the stream without writing anything, since
// some refusals (codecs a container holds only experimentally, or only in
// its MP4 flavour) come only then.
std::optional<QString> muxerRefusal(
    AssetFileType fileType, const AVCodecParameters& parameters, AVRational timeBase);

} // namespace platform::media
