#include "platform/media/OutputFile.h"

#include "platform/media/WriterErrors.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::media
{

namespace
{
constexpr int kIOBufferSize = 256 * 1024;
}

OutputFile::OutputFile(const QString& path)
    : path_(path)
{
    const QByteArray name = QFile::encodeName(path);
    fd_ = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd_ < 0)
        throw MediaException(WriterErrors::fileCreation(errno, path));

    auto* buffer = static_cast<unsigned char*>(av_malloc(kIOBufferSize));
    AVIOContext* io = buffer ? avio_alloc_context(buffer, kIOBufferSize, 1, this, nullptr,
                          &OutputFile::writePacket, &OutputFile::seek)
                             : nullptr;
    if (!io) {
        av_free(buffer);
        discard();
        throw MediaException(WriterErrors::ffmpegFailure(
            AVERROR(ENOMEM), QStringLiteral("Opening the output"), path));
    }
    io_.reset(io);
}

OutputFile::~OutputFile()
{
    if (fd_ >= 0)
        ::close(fd_);
}

int OutputFile::writePacket(void* opaque, uint8_t* data, int size)
{
    auto* self = static_cast<OutputFile*>(opaque);
    int written = 0;
    while (written < size) {
        const ssize_t n = ::write(self->fd_, data + written, static_cast<size_t>(size - written));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return AVERROR(errno);
        }
        written += static_cast<int>(n);
    }
    return written;
}

int64_t OutputFile::seek(void* opaque, int64_t offset, int whence)
{
    auto* self = static_cast<OutputFile*>(opaque);
    if (whence == AVSEEK_SIZE) {
        struct stat info {
        };
        return ::fstat(self->fd_, &info) == 0 ? static_cast<int64_t>(info.st_size) : AVERROR(errno);
    }
    const off_t position = ::lseek(self->fd_, static_cast<off_t>(offset), whence & ~AVSEEK_FORCE);
    return position < 0 ? AVERROR(errno) : static_cast<int64_t>(position);
}

void OutputFile::close()
{
    if (fd_ < 0)
        return;
    avio_flush(io_.get());
    const int writeError = io_->error;
    const int fd = fd_;
    fd_ = -1;
    const int closeResult = ::close(fd);
    const int closeErrno = errno;
    WriterErrors::check(writeError, "Writing the output file", path_);
    if (closeResult != 0)
        WriterErrors::check(AVERROR(closeErrno), "Closing the output file", path_);
}

void OutputFile::discard()
{
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    QFile::remove(path_);
}

} // namespace platform::media
