#pragma once

#include "platform/media/AssetFileType.h"
#include "platform/media/FFmpegPtr.h"
#include "platform/media/MediaTime.h"
#include "platform/media/SampleBuffer.h"

namespace platform::media
{

class AssetWriter;

// One stream of an AssetWriter: takes sample buffers, encodes them and hands
// the packets to the writer's muxer. Made by AssetWriter::addInput and owned
// by the writer; used from one thread at a time, like the writer.
//
// The writer is synchronous: append returns when the buffer is encoded, so
// an input is ready for more data for as long as the writer is writing and
// the input has not been marked finished.
class AssetWriterInput
{
public:
    enum class MediaType { audio, video };

    virtual ~AssetWriterInput();
    AssetWriterInput(const AssetWriterInput&) = delete;
    AssetWriterInput& operator=(const AssetWriterInput&) = delete;

    MediaType mediaType() const { return mediaType_; }
    bool isReadyForMoreMediaData() const;
    bool isFinished() const { return finished_; }
    // Where the buffers taken so far end, in source time (the latest
    // buffer's time plus its duration); invalid before the first.
    MediaTime appendedUntil() const { return appendedUntil_; }
    // Encoded packets handed to the file so far. Buffers too short for the
    // encoder to make anything of can leave a finished input with none.
    int64_t writtenPacketCount() const { return writtenPacketCount_; }

    // Encodes one buffer. Returns false when the buffer is refused (the
    // writer is not writing, no session was started, the input is finished,
    // the buffer is invalid or not of the kind the input takes) or when encoding or
    // writing failed; in the latter case the writer's status is failed and
    // its error says why. Buffers timed before the session start are dropped
    // (audio is trimmed to the sample).
    bool append(const SampleBuffer& buffer);

    // No more buffers: the encoder is drained into the file. A failure fails
    // the writer.
    void markAsFinished();

protected:
    AssetWriterInput(AssetWriter& writer, MediaType mediaType);

    // The kind of buffer the input takes: decoded samples of its media type.
    virtual SampleBuffer::Kind acceptedKind() const;
    // Creates the encoder; throws MediaException.
    virtual void open(AssetFileType fileType, bool globalHeader) = 0;
    // Describes the encoded stream to the muxer (parameters, time base, tag,
    // side data).
    virtual void describeStream(AVStream* stream) const = 0;
    // Encodes one buffer of this input's media type. Returns false to refuse
    // it; throws MediaException when encoding fails.
    virtual bool encode(const SampleBuffer& buffer, MediaTime sessionStart) = 0;
    // Drains the encoder; throws MediaException.
    virtual void drain() = 0;

    const AssetWriter& writer() const { return writer_; }

    // Passes an encoded packet, its times in `timeBase`, to the muxer.
    void writePacket(AVPacket* packet, AVRational timeBase);

private:
    friend class AssetWriter;

    void noteAppended(const SampleBuffer& buffer);

    AssetWriter& writer_;
    MediaType mediaType_;
    int streamIndex_ = -1;
    bool finished_ = false;
    MediaTime appendedUntil_;
    int64_t writtenPacketCount_ = 0;
};

} // namespace platform::media
