#pragma once

#include "platform/media/FFmpegPtr.h"

#include <QString>

namespace platform::media
{

// The file a writer creates, as FFmpeg I/O. It is created exclusively, so a
// writer never replaces a file that was already there (or appeared since the
// writer was made), and write errors keep their errno (a full disk stays
// ENOSPC).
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

    // Flushes and closes; throws MediaException when anything written so far
    // did not reach the disk.
    void close();
    // Closes without caring about errors and deletes the file.
    void discard();

private:
    static int writePacket(void* opaque, uint8_t* data, int size);
    static int64_t seek(void* opaque, int64_t offset, int whence);

    QString path_;
    int fd_ = -1;
    IOContextPtr io_;
};

} // namespace platform::media
