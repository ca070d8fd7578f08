#pragma once

#include "platform/media/ReaderSession.h"
#include "platform/media/SampleBuffer.h"

#include <optional>

namespace platform::media
{

// Decodes one stream of a ReaderSession and converts what it decodes into
// the buffers an output promised. Called with the session's mutex held.
class TrackDecoder
{
public:
    virtual ~TrackDecoder() = default;
    // Opens the decoder; an error when there is none or it refuses the stream.
    virtual std::optional<MediaError> open(ReaderSession& session) = 0;
    // The next buffer, an invalid buffer for a packet that failed to decode,
    // or nullopt at the end (or when the session stopped reading).
    virtual std::optional<SampleBuffer> next(ReaderSession& session) = 0;
};

// Opens FFmpeg's decoder for `stream`: decoderNotFound when FFmpeg has none,
// invalidSourceMedia when it refuses the stream's parameters.
CodecContextPtr openStreamDecoder(
    ReaderSession& session, const AVStream* stream, int threads, std::optional<MediaError>& error);

// A decode error that ends reading rather than spoiling one buffer.
inline bool isFatalDecodeError(int code)
{
    return code == AVERROR(ENOMEM);
}

} // namespace platform::media
