#include "platform/media/OutputFile.h"

#include "platform/foundation/Console.h"
#include "platform/foundation/FileSystem.h"
#include "platform/foundation/RecoveryJournal.h"
#include "platform/foundation/TemporaryFiles.h"
#include "platform/media/WriterErrors.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::media
{

namespace
{
constexpr int kIOBufferSize = 256 * 1024;
constexpr int kNameAttempts = 100;

// "." + name + ".XXXXXX.part" in the output's folder; a long name is
// shortened (never inside a UTF-8 sequence) so the temporary's stays within
// the file system's limit.
QByteArray temporaryName(const QByteArray& path)
{
    const qsizetype slash = path.lastIndexOf('/');
    const QByteArray folder = path.left(slash + 1);
    QByteArray name = path.mid(slash + 1);
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QByteArray random(6, 'x');
    for (char& letter : random)
        letter = kLetters[QRandomGenerator::global()->bounded(int(sizeof kLetters - 1))];
    const QByteArray suffix = '.' + random + ".part";
    const qsizetype room = NAME_MAX - 1 - suffix.size();
    if (name.size() > room) {
        qsizetype cut = room;
        while (cut > 0 && (static_cast<unsigned char>(name.at(cut)) & 0xC0) == 0x80)
            --cut;
        name.truncate(cut);
    }
    return folder + '.' + name + suffix;
}

} // namespace

OutputFile::OutputFile(const QString& path)
    : path_(path)
{
    const auto encoded = foundation::FileSystem::systemPath(path);
    if (!encoded)
        throw MediaException(WriterErrors::fileCreation(EINVAL, path));
    const QByteArray& target = *encoded;
    // The output's own name is checked first, so a taken name fails as before
    // and no temporary is made for it.
    struct stat existing {
    };
    if (::lstat(target.constData(), &existing) == 0)
        throw MediaException(WriterErrors::fileCreation(EEXIST, path));
    // Each name is in the journal before the file exists, so a kill at any
    // point leaves nothing the next launch cannot find and remove.
    auto& journal = foundation::RecoveryJournal::shared();
    int error = 0;
    for (int attempt = 0; fd_ < 0 && attempt < kNameAttempts; ++attempt) {
        const QByteArray name = temporaryName(target);
        journalEntry_ = journal.addTemporary(QFile::decodeName(name), path);
        fd_ = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd_ >= 0) {
            temporaryPath_ = QFile::decodeName(name);
            foundation::TemporaryFiles::add(temporaryPath_);
            break;
        }
        error = errno;
        journal.clear(journalEntry_); // that name is someone else's
        journalEntry_ = 0;
        if (error != EEXIST)
            break;
    }
    if (fd_ < 0)
        throw MediaException(WriterErrors::fileCreation(error, path));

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
    // Not closed: the data is incomplete and goes.
    discard();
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
            int error = errno;
            // Measured now, while the unfinished output still takes its room.
            if (error == ENOSPC || error == EDQUOT)
                self->fullDrive_ = WriterErrors::measureFullDrive(self->fd_);
            // Some FAT drivers refuse the write that would pass their largest
            // file with EPERM instead of EFBIG: it is the same limit.
            if (error == EPERM)
                error = WriterErrors::writeErrno(
                    error, ::lseek(self->fd_, 0, SEEK_CUR), size - written, self->path_);
            return AVERROR(error);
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
    try {
        WriterErrors::check(writeError, "Writing the output file", path_, fullDrive_);
        if (closeResult != 0)
            WriterErrors::check(AVERROR(closeErrno), "Closing the output file", path_);
        moveIntoPlace();
    } catch (...) {
        discard();
        throw;
    }
    foundation::TemporaryFiles::forget(temporaryPath_);
    temporaryPath_.clear();
    foundation::RecoveryJournal::shared().clear(journalEntry_);
    journalEntry_ = 0;
}

void OutputFile::moveIntoPlace()
{
    // The data is on disk before the name is published: on a drive that
    // allocates late, a rename first can leave an empty file under the name
    // after a power cut.
    if (const int error = foundation::FileSystem::flushFile(temporaryPath_))
        WriterErrors::check(AVERROR(error), "Writing the output file to disk", path_);
    // Never over a file that took the name meanwhile.
    if (const int error = foundation::FileSystem::moveNoReplace(temporaryPath_, path_))
        throw MediaException(WriterErrors::fileCreation(error, path_));
    // A hidden name is not the output yet: whoever gives it its own name
    // beside it flushes the folder once for both renames.
    // The output is complete under its name by now, so a folder that cannot
    // be flushed is only worth a warning.
    if (!QFileInfo(path_).fileName().startsWith(QLatin1Char('.')))
        if (const int error = foundation::FileSystem::flushFolderOf(path_))
            foundation::Console::line(
                QStringLiteral("⚠️ Could not write the folder of %1 to disk: %2")
                    .arg(path_, QString::fromLocal8Bit(std::strerror(error))));
}

void OutputFile::discard()
{
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!temporaryPath_.isEmpty()) {
        foundation::FileSystemCalls::current().unlink(temporaryPath_);
        foundation::TemporaryFiles::forget(temporaryPath_);
    }
    temporaryPath_.clear();
    // A temporary that could not be removed stays known to the next launch.
    foundation::RecoveryJournal::shared().clearOnceGone(journalEntry_);
    journalEntry_ = 0;
}

} // namespace platform::media
