#pragma once

#include "platform/media/AssetFileType.h"
#include "platform/media/SampleBuffer.h"

extern "C" {
#include <libavcodec/codec_par.h>
#include <libavutil/rational.h>
}

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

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

// The file the muxer of `fileType` makes, in memory, of one stream
// described by `parameters` holding `packets` (timed in `timeBase`): that
// stream's track as the muxer writes it into any file, with the timing it
// gives it. Empty when the muxer fails. For a few packets: all are held in
// memory.
QByteArray muxedAlone(AssetFileType fileType, const AVCodecParameters& parameters,
    AVRational timeBase, const std::vector<PacketPtr>& packets);

} // namespace platform::media
