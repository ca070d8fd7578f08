#pragma once

#include "platform/media/MediaError.h"
#include "platform/media/SampleBuffer.h"

#include <optional>

namespace platform::media
{

// Hands out the decoded buffers of one track, one at a time.
class SampleBufferReader
{
public:
    enum class Status { Unknown, Reading, Completed, Failed, Cancelled };

    virtual ~SampleBufferReader() = default;

    // The next buffer. An invalid buffer with a valid time stands for a packet
    // that could not be decoded; an invalid buffer with an invalid time means
    // there is nothing more (the end, or a failure: see status and error).
    virtual SampleBuffer copyNextSampleBuffer() = 0;
    virtual bool atEnd() const = 0;
    virtual Status status() const = 0;
    virtual std::optional<MediaError> error() const = 0;
};

} // namespace platform::media
