#pragma once

#include "platform/media/MediaError.h"
#include "platform/media/SampleBuffer.h"

#include <optional>

namespace platform::media
{

enum class AssetReaderStatus {
    Unknown, // not started yet
    Reading, // buffers are being handed out
    Completed, // every output reached the end of its data
    Failed, // a read, demux or decode error, or a file cut short before any of its
            // media data; see error()
    Cancelled, // cancelReading() was called
};

// A source of sample buffers: what a reader's output offers, and what the
// processing stages downstream consume.
class SampleBufferReader
{
public:
    virtual ~SampleBufferReader() = default;

    // The next buffer. An invalid buffer (SampleBuffer::isValid() false) stands
    // for a packet that could not be decoded; reading may go on after it.
    // std::nullopt means there are no more buffers: status() then tells
    // whether the data ran out (Completed) or something went wrong.
    virtual std::optional<SampleBuffer> copyNextSampleBuffer() = 0;

    virtual AssetReaderStatus status() const = 0;
    // Set when status() is Failed.
    virtual std::optional<MediaError> error() const = 0;
};

} // namespace platform::media
