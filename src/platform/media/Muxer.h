#pragma once

#include "platform/media/AssetFileType.h"
#include "platform/media/FFmpegPtr.h"
#include "platform/media/MetadataItems.h"
#include "platform/media/OutputFile.h"

#include <QString>

#include <memory>
#include <vector>

namespace platform::media
{

// The container side of a writer: FFmpeg's muxer for the file type, writing
// into an OutputFile. Streams and tags are set up first; `start` creates the
// file and writes the header. Every failure throws MediaException.
class Muxer
{
public:
    Muxer(AssetFileType fileType, const QString& path);
    ~Muxer();
    Muxer(const Muxer&) = delete;
    Muxer& operator=(const Muxer&) = delete;

    // Whether encoders must put their setup data in the stream header
    // (AV_CODEC_FLAG_GLOBAL_HEADER), as MP4, MOV and M4A need.
    bool needsGlobalHeader() const;

    AVStream* addStream();
    void setTags(const std::vector<ContainerTag>& tags);

    void start();
    // Takes the packet's payload; its times are in `timeBase`.
    void write(AVPacket* packet, int streamIndex, AVRational timeBase);
    // Completes the file's structure; the file keeps its temporary name,
    // where it can be read back, until `close`.
    void writeTrailer();
    // Moves the completed file to its name.
    void close();
    // Deletes the file if it was created; the muxer is unusable afterwards.
    void discard();

    bool hasCreatedFile() const { return file_ != nullptr; }
    // Where the file is written until it is closed; empty before `start`.
    QString temporaryPath() const;

private:
    AssetFileType fileType_;
    QString path_;
    std::unique_ptr<OutputFile> file_; // outlives the context that writes into it
    OutputFormatContextPtr context_;
    bool headerWritten_ = false;
    bool finished_ = false;
};

} // namespace platform::media
