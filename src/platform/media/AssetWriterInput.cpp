/*
 * Holds the part of each stream that does not depend on its encoder. append gates each buffer on
 * the writer's status, the session start, the input's finished flag and the buffer kind, hands it
 * to the subclass's encode and records how far it reaches. markAsFinished drains once, and
 * writePacket forwards packets to the writer's muxer under the stream index the writer assigned.
 * Exceptions from encoding become writer failures.
 */
#include "platform/media/AssetWriterInput.h"

#include "platform/media/AssetWriter.h"
#include "platform/media/Muxer.h"
#include "platform/media/WriterErrors.h"

#include <new>

namespace platform::media
{

AssetWriterInput::AssetWriterInput(AssetWriter& writer, MediaType mediaType)
    : writer_(writer)
    , mediaType_(mediaType)
{
}

AssetWriterInput::~AssetWriterInput() = default;

bool AssetWriterInput::isReadyForMoreMediaData() const
{
    return writer_.status() == AssetWriter::Status::writing && !finished_;
}

SampleBuffer::Kind AssetWriterInput::acceptedKind() const
{
    return mediaType_ == MediaType::audio ? SampleBuffer::Kind::Audio : SampleBuffer::Kind::Video;
}

bool AssetWriterInput::append(const SampleBuffer& buffer)
{
    // Without a session start no buffer can be placed in time, so it is refused rather than kept.
    if (!isReadyForMoreMediaData() || !writer_.sessionStart_)
        return false;
    if (buffer.kind() != acceptedKind())
        return false;
    try {
        if (!encode(buffer, *writer_.sessionStart_))
            return false;
        // Counted only once encode has accepted the buffer.
        noteAppended(buffer);
        return true;
    } catch (const MediaException& failure) {
        writer_.fail(failure.error());
    } catch (const std::bad_alloc&) {
        writer_.fail(WriterErrors::make(
            MediaErrorCode::unknown, QStringLiteral("Out of memory while encoding")));
    }
    return false;
}

void AssetWriterInput::noteAppended(const SampleBuffer& buffer)
{
    const MediaTime time = buffer.presentationTime();
    if (!time.isValid())
        return;
    const MediaTime end = buffer.duration().isValid() ? time + buffer.duration() : time;
    // Keeps the latest end: a buffer at 2 s lasting 0.5 s gives 2.5 s, and an earlier buffer
    // appended afterwards does not lower it.
    if (!appendedUntil_.isValid() || end > appendedUntil_)
        appendedUntil_ = end;
}

void AssetWriterInput::markAsFinished()
{
    if (finished_)
        return;
    // Set before draining, so a drain that throws is never retried.
    finished_ = true;
    if (writer_.status() != AssetWriter::Status::writing)
        return;
    try {
        drain();
    } catch (const MediaException& failure) {
        writer_.fail(failure.error());
    } catch (const std::bad_alloc&) {
        writer_.fail(WriterErrors::make(
            MediaErrorCode::unknown, QStringLiteral("Out of memory while encoding")));
    }
}

void AssetWriterInput::writePacket(AVPacket* packet, AVRational timeBase)
{
    writer_.muxer_->write(packet, streamIndex_, timeBase);
    ++writtenPacketCount_;
}

} // namespace platform::media
