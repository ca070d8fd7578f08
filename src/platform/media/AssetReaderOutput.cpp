/*
 * Pulls buffers from its track's decoder through the reader's shared session, holding the session
 * mutex for each call so that outputs of one reader take turns. Until it is added to a reader it
 * has no session: it reports Unknown, no error and no buffers.
 */
#include "platform/media/AssetReaderOutput.h"

#include "platform/media/ReaderSession.h"
#include "platform/media/TrackDecoder.h"

namespace platform::media
{

AssetReaderOutput::AssetReaderOutput(AssetTrack track, std::unique_ptr<TrackDecoder> decoder)
    : track_(std::move(track))
    , decoder_(std::move(decoder))
{
}

AssetReaderOutput::~AssetReaderOutput()
{
    // The decoder's FFmpeg objects go before the session they came from.
    if (session_) {
        // The shared_ptr member keeps the session alive while the decoder is reset, and the lock
        // keeps other outputs off the session meanwhile.
        std::lock_guard lock(session_->mutex);
        decoder_.reset();
    }
}

std::optional<SampleBuffer> AssetReaderOutput::copyNextSampleBuffer()
{
    if (!session_)
        return std::nullopt;
    std::lock_guard lock(session_->mutex);
    // Nothing once this output has finished, or while the session is not reading (not started,
    // cancelled or failed).
    if (finished_ || !session_->isReading())
        return std::nullopt;
    std::optional<SampleBuffer> buffer = decoder_->next(*session_);
    // An empty result while the session still reads means this stream has ended: the output is
    // marked finished and tells the session once. An empty result after failure or cancel does not
    // count.
    if (!buffer && session_->isReading()) {
        finished_ = true;
        session_->outputFinished();
    }
    return buffer;
}

AssetReaderStatus AssetReaderOutput::status() const
{
    if (!session_)
        return AssetReaderStatus::Unknown;
    std::lock_guard lock(session_->mutex);
    return session_->status();
}

std::optional<MediaError> AssetReaderOutput::error() const
{
    if (!session_)
        return std::nullopt;
    std::lock_guard lock(session_->mutex);
    return session_->error();
}

} // namespace platform::media
