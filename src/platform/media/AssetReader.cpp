/*
 * Builds a reader over one freshly opened demuxer session that all its outputs share. The
 * constructor opens the file, and addOutput registers each output's stream and hands the output
 * that session. startReading seeks and opens each output's decoder, and the queries read the
 * session's state. Every call takes the session's mutex, because outputs use the same session from
 * other threads.
 */
#include "platform/media/AssetReader.h"

#include "platform/media/ReaderSession.h"
#include "platform/media/TrackDecoder.h"

#include <stdexcept>

namespace platform::media
{

namespace
{

// The header-only opening is used only when it is asked for, a track is given and the asset's
// timeline needed no shift. Otherwise the file is fully probed again.
MediaInput openInput(const Asset& asset, AssetReader::Opening opening, const AssetTrack* pcmTrack)
{
    if (opening == AssetReader::Opening::pcmHeader && pcmTrack
        && asset.fileStartTime() == MediaTime::zero())
        return reopenPcmMediaInput(asset.path(), asset.formatName(), pcmTrack->streamIndex);
    return openMediaInput(asset.path());
}

} // namespace

// asset_ is declared before session_, so it is initialised first; that lets the session's
// initialiser dereference it.
AssetReader::AssetReader(
    std::shared_ptr<const Asset> asset, Opening opening, const AssetTrack* pcmTrack)
    : asset_(std::move(asset))
    , session_(
          std::make_shared<ReaderSession>(asset_->path(), openInput(*asset_, opening, pcmTrack)))
{
}

AssetReader::~AssetReader()
{
    // Outputs may outlive the reader; they keep the session alive. Reading
    // through an abandoned reader makes no sense, so stop it.
    cancelReading();
}

bool AssetReader::canAddOutput(const AssetReaderOutput& output) const
{
    std::lock_guard lock(session_->mutex);
    // An output that already holds a session is refused. So is any output once the session's
    // status has left Unknown.
    if (session_->status() != AssetReaderStatus::Unknown || output.session_)
        return false;
    const int index = output.track().streamIndex;
    // One output per stream, and the index must be within the file's stream count.
    if (session_->hasStream(index) || index < 0 || index >= int(session_->context()->nb_streams))
        return false;
    // The stream must also be one of the asset's tracks, of the same kind, so a cover picture's
    // stream or a skipped stream is refused.
    for (const AssetTrack& track : asset_->tracks())
        if (track.streamIndex == index && track.kind == output.track().kind)
            return true;
    return false;
}

void AssetReader::addOutput(std::shared_ptr<AssetReaderOutput> output)
{
    // canAddOutput locks on its own, so the lock below is taken only after it returns.
    if (!output || !canAddOutput(*output))
        throw std::logic_error("this output cannot be added to the reader");
    std::lock_guard lock(session_->mutex);
    session_->addStream(output->track().streamIndex);
    output->session_ = session_;
    outputs_.push_back(std::move(output));
}

void AssetReader::setTimeRange(MediaTime start, MediaTime duration)
{
    std::lock_guard lock(session_->mutex);
    session_->setTimeRange(start, duration);
}

bool AssetReader::startReading()
{
    std::lock_guard lock(session_->mutex);
    if (session_->status() != AssetReaderStatus::Unknown)
        return false;
    // The seek is made with the first output's stream as reference; with no outputs, nothing
    // seeks.
    if (!outputs_.empty())
        session_->seekToRangeStart(outputs_.front()->track().streamIndex);
    for (const auto& output : outputs_) {
        // At the first decoder that fails to open, the session is started with the full output
        // count and then failed, so status becomes Failed with that error; later decoders are not
        // opened.
        if (std::optional<MediaError> error = output->decoder_->open(*session_)) {
            session_->start(int(outputs_.size()));
            session_->fail(*error);
            return false;
        }
    }
    session_->start(int(outputs_.size()));
    return true;
}

void AssetReader::cancelReading()
{
    std::lock_guard lock(session_->mutex);
    session_->cancel();
}

AssetReaderStatus AssetReader::status() const
{
    std::lock_guard lock(session_->mutex);
    return session_->status();
}

std::optional<MediaError> AssetReader::error() const
{
    std::lock_guard lock(session_->mutex);
    return session_->error();
}

std::optional<CutShortSource> AssetReader::cutShort() const
{
    std::lock_guard lock(session_->mutex);
    return session_->cutShort();
}

} // namespace platform::media
