/*
 * Carries a writer from set-up to a finished file. While the status is unknown, inputs are checked
 * against the container and added. startWriting opens each input's encoder and gives it a muxer
 * stream, and the inputs then encode appended buffers into that muxer. finishWriting drains the
 * inputs, writes the trailer, reads back any sound and closes the file. The inputs reach the
 * status, the muxer and the session start as friends, and every failure, thrown or caught, goes
 * through fail, which discards the muxer, finishes every input and latches the first error.
 */
#include "platform/media/AssetWriter.h"

#include "platform/media/AudioEncoderInput.h"
#include "platform/media/FFmpegLog.h"
#include "platform/media/Muxer.h"
#include "platform/media/PacketCopyInput.h"
#include "platform/media/PresentedSound.h"
#include "platform/media/VideoEncoderInput.h"
#include "platform/media/WriterCompatibility.h"
#include "platform/media/WriterErrors.h"

#include <QFileInfo>

#include <new>

namespace platform::media
{

std::unique_ptr<AssetWriter> AssetWriter::create(const QString& outputPath, AssetFileType fileType)
{
    // Installed here, so the handler is in place before any encoder or muxer is made.
    installFFmpegLogHandler();
    if (outputPath.isEmpty())
        throw MediaException(WriterErrors::make(MediaErrorCode::fileAlreadyExists,
            QStringLiteral("No output path was given"), outputPath));
    // A dangling symbolic link is refused too: exists() follows the link and reports false for one
    // whose target is gone.
    if (QFileInfo(outputPath).exists() || QFileInfo(outputPath).isSymLink())
        throw MediaException(WriterErrors::fileCreation(EEXIST, outputPath));
    // The constructor is private, so make_unique cannot reach it; create is the only way to get a
    // writer.
    return std::unique_ptr<AssetWriter>(new AssetWriter(outputPath, fileType));
}

AssetWriter::AssetWriter(const QString& outputPath, AssetFileType fileType)
    : outputPath_(outputPath)
    , fileType_(fileType)
{
}

AssetWriter::~AssetWriter()
{
    // An unfinished file is of no use to anyone; the muxer deletes it.
    inputs_.clear();
    // Inputs are cleared first, while the muxer they write through still exists; the muxer goes
    // last.
    muxer_.reset();
}

std::optional<MediaError> AssetWriter::inputProblem(const AudioOutputSettings& settings) const
{
    // Checked before the container rules, so a writer that has already started reports that rather
    // than a settings problem.
    if (status_ != Status::unknown)
        return WriterErrors::make(MediaErrorCode::unknown,
            QStringLiteral("Inputs can only be added before writing starts"));
    return audioInputProblem(fileType_, settings);
}

std::optional<MediaError> AssetWriter::inputProblem(const VideoOutputSettings& settings) const
{
    if (status_ != Status::unknown)
        return WriterErrors::make(MediaErrorCode::unknown,
            QStringLiteral("Inputs can only be added before writing starts"));
    return videoInputProblem(fileType_, settings);
}

bool AssetWriter::canAddInput(const AudioOutputSettings& settings) const
{
    return !inputProblem(settings);
}

bool AssetWriter::canAddInput(const VideoOutputSettings& settings) const
{
    return !inputProblem(settings);
}

AudioEncoderInput* AssetWriter::addInput(const AudioOutputSettings& settings)
{
    // A refused input throws here and leaves inputs_ untouched.
    if (const std::optional<MediaError> problem = inputProblem(settings))
        throw MediaException(*problem);
    auto input = std::unique_ptr<AudioEncoderInput>(new AudioEncoderInput(*this, settings));
    AudioEncoderInput* added = input.get();
    // The returned pointer stays valid for the writer's life: a growing vector moves the
    // unique_ptr, never the input it owns.
    inputs_.push_back(std::move(input));
    return added;
}

VideoEncoderInput* AssetWriter::addInput(const VideoOutputSettings& settings)
{
    if (const std::optional<MediaError> problem = inputProblem(settings))
        throw MediaException(*problem);
    auto input = std::unique_ptr<VideoEncoderInput>(new VideoEncoderInput(*this, settings));
    VideoEncoderInput* added = input.get();
    inputs_.push_back(std::move(input));
    return added;
}

std::optional<MediaError> AssetWriter::passthroughProblem(const AssetTrack& track) const
{
    if (status_ != Status::unknown)
        return WriterErrors::make(MediaErrorCode::unknown,
            QStringLiteral("Inputs can only be added before writing starts"));
    return platform::media::passthroughProblem(fileType_, track);
}

bool AssetWriter::canAddPassthroughInput(const AssetTrack& track) const
{
    return !passthroughProblem(track);
}

AssetWriterInput* AssetWriter::addPassthroughInput(const AssetTrack& track)
{
    if (const std::optional<MediaError> problem = passthroughProblem(track))
        throw MediaException(*problem);
    auto input = std::unique_ptr<PacketCopyInput>(new PacketCopyInput(*this, track));
    PacketCopyInput* added = input.get();
    inputs_.push_back(std::move(input));
    return added;
}

std::vector<AssetWriterInput*> AssetWriter::inputs() const
{
    std::vector<AssetWriterInput*> result;
    for (const auto& input : inputs_)
        result.push_back(input.get());
    return result;
}

// The first video input, or null. An audio input asks this in open to decide whether to hold back
// a short sound.
const AssetWriterInput* AssetWriter::pictureInput() const
{
    for (const auto& input : inputs_)
        if (input->mediaType() == AssetWriterInput::MediaType::video)
            return input.get();
    return nullptr;
}

void AssetWriter::setMetadata(std::vector<WriterMetadataItem> items)
{
    // After startWriting the items are dropped without an error, because the tags have already
    // gone to the muxer.
    if (status_ == Status::unknown)
        metadata_ = std::move(items);
}

bool AssetWriter::startWriting()
{
    // A second call reports the latched state: true only while still writing.
    if (status_ != Status::unknown)
        return status_ == Status::writing;
    try {
        if (inputs_.empty())
            throw MediaException(WriterErrors::make(
                MediaErrorCode::unknown, QStringLiteral("The writer has no inputs")));
        // Inputs are opened before the tags are set and the muxer starts, so an encoder that
        // refuses its settings fails the writer first.
        startInputs();
        muxer_->setTags(containerTags(metadata_));
        muxer_->start();
        status_ = Status::writing;
        return true;
    } catch (const MediaException& failure) {
        fail(failure.error());
    } catch (const std::bad_alloc&) {
        fail(WriterErrors::make(
            MediaErrorCode::unknown, QStringLiteral("Out of memory while starting to write")));
    }
    return false;
}

void AssetWriter::startInputs()
{
    // The muxer exists before any input opens, because each encoder needs to know whether the
    // container wants a global header.
    muxer_ = std::make_unique<Muxer>(fileType_, outputPath_);
    for (const auto& input : inputs_) {
        // open comes before describeStream, because the stream's parameters are copied from the
        // encoder that open creates.
        input->open(fileType_, muxer_->needsGlobalHeader());
        AVStream* stream = muxer_->addStream();
        // Kept so that writePacket routes this input's packets to its own stream.
        input->streamIndex_ = stream->index;
        input->describeStream(stream);
    }
}

void AssetWriter::startSession(MediaTime sourceTime)
{
    // Only the first call made while writing counts. Before startWriting the call is ignored, and
    // append keeps refusing buffers until a later call succeeds.
    if (status_ != Status::writing || sessionStart_)
        return;
    // An invalid source time starts the session at zero.
    sessionStart_ = sourceTime.isValid() ? sourceTime : MediaTime::zero();
}

bool AssetWriter::finishWriting()
{
    switch (status_) {
    case Status::completed:
        return true;
    case Status::failed:
    case Status::cancelled:
        return false;
    case Status::unknown:
        fail(WriterErrors::make(MediaErrorCode::unknown,
            QStringLiteral("finishWriting was called before startWriting")));
        return false;
    case Status::writing:
        break;
    }
    // markAsFinished drains the encoder and may fail the writer, so the status is checked after
    // each input rather than once at the end.
    for (const auto& input : inputs_) {
        input->markAsFinished();
        if (status_ != Status::writing)
            return false;
    }
    try {
        // The trailer is written first so that the read-back sees a complete file.
        muxer_->writeTrailer();
        if (const std::optional<MediaError> unheard = soundNotPresented()) {
            fail(*unheard);
            return false;
        }
        // Only a file that passed the read-back is closed and given its name; the status becomes
        // completed only after close returns.
        muxer_->close();
        status_ = Status::completed;
        return true;
    } catch (const MediaException& failure) {
        fail(failure.error());
    } catch (const std::bad_alloc&) {
        fail(WriterErrors::make(
            MediaErrorCode::unknown, QStringLiteral("Out of memory while finishing the file")));
    }
    return false;
}

std::optional<MediaError> AssetWriter::soundNotPresented() const
{
    // A sound track too short for its container can be trimmed to nothing
    // by the resampler, the encoder's priming and the file's own time scale:
    // the finished file is read back, before it takes its name, wherever
    // sound went in.
    for (const auto& input : inputs_) {
        const auto* audio = dynamic_cast<const AudioEncoderInput*>(input.get());
        // An input that wrote no packet fails without the file being read back, and the read-back
        // looks only at this input's stream. Tracks given no sound, or already left out beside a
        // picture, are skipped.
        if (audio && audio->soundSeconds() > 0 && !audio->soundLeftOut()
            && (audio->writtenPacketCount() == 0
                || !presentsSound(muxer_->temporaryPath(), input->streamIndex_)))
            return WriterErrors::make(MediaErrorCode::noSound,
                audio->tooShortToKeep() + QStringLiteral(": the file would present none of it"));
    }
    return std::nullopt;
}

void AssetWriter::cancelWriting()
{
    // Cancelling works before startWriting too; a completed, failed or cancelled writer is left as
    // it is.
    if (status_ != Status::unknown && status_ != Status::writing)
        return;
    if (muxer_)
        muxer_->discard();
    // Marking each input finished makes isReadyForMoreMediaData false and append refuse, without
    // draining any encoder.
    for (const auto& input : inputs_)
        input->finished_ = true;
    status_ = Status::cancelled;
}

void AssetWriter::fail(const MediaError& error)
{
    // The first error is kept: a failure after completion, after cancelling or after an earlier
    // failure changes nothing.
    if (status_ == Status::failed || status_ == Status::completed || status_ == Status::cancelled)
        return;
    if (muxer_)
        muxer_->discard();
    for (const auto& input : inputs_)
        input->finished_ = true;
    status_ = Status::failed;
    error_ = error;
}

} // namespace platform::media
