#pragma once

#include "platform/media/AssetTrack.h"
#include "platform/media/SampleBufferReader.h"

#include <memory>

namespace platform::media
{

class ReaderSession;
class TrackDecoder;

// One output of an AssetReader: decoded buffers of one track. Add it to a
// reader, start the reader, then take buffers until there are none.
// Buffers may be taken from any thread; outputs of one reader take turns.
class AssetReaderOutput : public SampleBufferReader
{
public:
    ~AssetReaderOutput() override;

    const AssetTrack& track() const { return track_; }

    std::optional<SampleBuffer> copyNextSampleBuffer() override;
    // The status and error of the reader this output belongs to.
    AssetReaderStatus status() const override;
    std::optional<MediaError> error() const override;

protected:
    AssetReaderOutput(AssetTrack track, std::unique_ptr<TrackDecoder> decoder);

private:
    friend class AssetReader;

    AssetTrack track_;
    std::unique_ptr<TrackDecoder> decoder_;
    std::shared_ptr<ReaderSession> session_; // set when added to a reader
    bool finished_ = false;
};

} // namespace platform::media
