#pragma once

#include "platform/media/MediaError.h"

#include "platform/media/FFmpegPtr.h"

#include <QString>

namespace platform::media
{

// The file a writer creates, as FFmpeg I/O. The data goes to a hidden
// temporary file beside the output ("." + name + ".XXXXXX.part"), which takes
// the output's name only once it is complete and closed: a conversion that is
// killed, or a machine that loses power, leaves nothing under the output's
// name: its data is flushed before the rename, and the folder after it.
// Neither the temporary nor the final move replaces a file that was
// already there (or appeared meanwhile), and write errors keep their errno (a
// full disk stays ENOSPC). While it exists the temporary is listed in
// foundation::TemporaryFiles, so a program that ends without waiting for its
// writer still removes it, and recorded in the process's recovery journal,
// so the next launch removes one that a kill left behind.
class OutputFile
{
public:
    // Throws MediaException (WriterErrors::fileCreation) when the file
    // cannot be created.
    explicit OutputFile(const QString& path);
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    AVIOContext* io() const { return io_.get(); }

    // Flushes, closes and moves the file to its name; throws MediaException
    // (the temporary deleted) when anything written did not reach the disk or
    // the name has been taken meanwhile.
    void close();
    // Closes without caring about errors and deletes the file.
    void discard();

    const QString& temporaryPath() const { return temporaryPath_; }
    // The file and its drive when a write last failed for want of space.
    const std::optional<DiskSpaceAtFailure>& fullDrive() const { return fullDrive_; }

private:
    static int writePacket(void* opaque, uint8_t* data, int size);
    static int64_t seek(void* opaque, int64_t offset, int whence);

    void moveIntoPlace();

    QString path_;
    QString temporaryPath_;
    int fd_ = -1;
    quint64 journalEntry_ = 0; // the temporary's entry in the recovery journal
    IOContextPtr io_;
    std::optional<DiskSpaceAtFailure> fullDrive_;
};

} // namespace platform::media
