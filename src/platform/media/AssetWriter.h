#pragma once

#include "platform/media/AssetFileType.h"
#include "platform/media/AssetTrack.h"
#include "platform/media/AudioOutputSettings.h"
#include "platform/media/MediaError.h"
#include "platform/media/MediaTime.h"
#include "platform/media/MetadataItems.h"
#include "platform/media/VideoOutputSettings.h"

#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace platform::media
{

class AssetWriterInput;
class AudioEncoderInput;
class PacketCopyInput;
class VideoEncoderInput;
class Muxer;

// Writes one media file: inputs encode what is appended to them, a muxer
// lays the packets into the container. The road of a writer:
//   create → addInput … → setMetadata → startWriting → startSession →
//   append … (per input) → markAsFinished (per input) → finishWriting
// or cancelWriting at any time. Synchronous throughout; a writer and its
// inputs are used from one thread at a time.
//
// The status latches: once failed, completed or cancelled it stays so, and
// error() keeps the first failure. From startWriting the data goes to a
// hidden temporary beside the output, which takes the output's name only when
// finishWriting completes it: a writer that fails, is cancelled or is
// destroyed before that deletes what it wrote, and one that is killed leaves
// nothing under the output's name, so an output is either complete or
// absent. A writer never replaces an existing file.
class AssetWriter
{
public:
    enum class Status { unknown, writing, completed, failed, cancelled };

    // Throws MediaException: fileAlreadyExists (with the path) when a file is
    // already there.
    static std::unique_ptr<AssetWriter> create(const QString& outputPath, AssetFileType fileType);
    ~AssetWriter();
    AssetWriter(const AssetWriter&) = delete;
    AssetWriter& operator=(const AssetWriter&) = delete;

    const QString& outputPath() const { return outputPath_; }
    AssetFileType fileType() const { return fileType_; }

    // Whether an input with these settings can be added now (before
    // startWriting, and a pairing of codec and container that decoders read).
    // Settings the encoder cannot code (HE-AAC with more than two channels
    // or at a rate it has no set-up for, a channel count it has no
    // layout for) are refused
    // here, before any file exists.
    bool canAddInput(const AudioOutputSettings& settings) const;
    bool canAddInput(const VideoOutputSettings& settings) const;
    // Why not, as an error; nothing when it can.
    std::optional<MediaError> inputProblem(const AudioOutputSettings& settings) const;
    std::optional<MediaError> inputProblem(const VideoOutputSettings& settings) const;

    // Adds an input owned by the writer; throws MediaException (the
    // inputProblem) when it cannot be added.
    AudioEncoderInput* addInput(const AudioOutputSettings& settings);
    VideoEncoderInput* addInput(const VideoOutputSettings& settings);

    // Copying a source track's compressed packets unchanged (passthrough):
    // whether it can be added now (before startWriting, a track that carries
    // its stream's parameters, in a codec this container holds), why not,
    // and the input, which takes the Packet buffers of
    // AssetReaderTrackOutput::packets. addPassthroughInput throws
    // MediaException (the passthroughProblem) when it cannot be added.
    std::optional<MediaError> passthroughProblem(const AssetTrack& track) const;
    bool canAddPassthroughInput(const AssetTrack& track) const;
    AssetWriterInput* addPassthroughInput(const AssetTrack& track);
    std::vector<AssetWriterInput*> inputs() const;
    // The input that writes the picture, when the file has one.
    const AssetWriterInput* pictureInput() const;

    // Items written into the file, set before startWriting (see MetadataItems.h
    // for the keys they go under).
    void setMetadata(std::vector<WriterMetadataItem> items);
    const std::vector<WriterMetadataItem>& metadata() const { return metadata_; }

    // Opens the encoders, then creates the file and writes its header. An
    // encoder that is missing or refuses its settings fails the writer before
    // any file exists. Returns whether the writer is now writing.
    bool startWriting();
    // Times of appended buffers count from here (buffers before it are
    // dropped). Only the first call counts.
    void startSession(MediaTime sourceTime);
    // Finishes every input, completes and closes the file. Returns whether
    // the file is complete (status completed). A file whose sound track,
    // read back as FFmpeg reads it by default, presents no sample of the
    // sound given to it is no output: the writer fails with
    // MediaErrorCode::noSound, whose description says why ("Sound of 0.5 ms
    // is too short to keep: …"), and the file is deleted. Beside a picture
    // such a sound is left out before it reaches the file
    // (AudioEncoderInput::soundLeftOut), and the picture is written without it.
    bool finishWriting();
    // Stops writing and deletes the file created so far. Does nothing once
    // the writer has completed or failed.
    void cancelWriting();

    Status status() const { return status_; }
    const std::optional<MediaError>& error() const { return error_; }

private:
    friend class AssetWriterInput;

    AssetWriter(const QString& outputPath, AssetFileType fileType);
    void fail(const MediaError& error);
    void startInputs();
    // The noSound failure of an audio track that was given sound and
    // presents none of it; nothing when every such track presents some.
    std::optional<MediaError> soundNotPresented() const;

    QString outputPath_;
    AssetFileType fileType_;
    std::unique_ptr<Muxer> muxer_; // declared before the inputs, which use it
    std::vector<std::unique_ptr<AssetWriterInput>> inputs_;
    std::vector<WriterMetadataItem> metadata_;
    std::optional<MediaTime> sessionStart_;
    Status status_ = Status::unknown;
    std::optional<MediaError> error_;
};

} // namespace platform::media
