#pragma once

extern "C" {
#include <libavformat/avformat.h>
}

#include <functional>

namespace platform::media
{

// Decodes the first pictures of video stream `streamIndex` of an opened
// input and hands each to `take` until it returns false, the stream ends, or
// `packetLimit` of the stream's packets have been read (an open GOP or a
// stream that starts with undecodable packets can take a few). For the
// looks that settle what a stream holds from its opening pictures; the
// conversion reads the file again from its start. An audio stream's frames
// come alike. Best effort: a stream that cannot be decoded hands over nothing.
void decodeFirstPictures(AVFormatContext* format, int streamIndex, int packetLimit,
    const std::function<bool(const AVFrame&)>& take);

} // namespace platform::media
