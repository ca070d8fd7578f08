#include "platform/foundation/FileSystem.h"

#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::foundation
{

namespace
{

QByteArray encoded(const QString& path)
{
    return QFile::encodeName(path);
}

int result(int returned)
{
    return returned == 0 ? 0 : errno;
}

int flush(const QString& path, int flags)
{
    const int fd = ::open(encoded(path).constData(), O_RDONLY | O_CLOEXEC | flags);
    if (fd < 0)
        return errno;
    int error = 0;
    if (::fsync(fd) != 0 && errno != EINVAL && errno != EROFS)
        error = errno;
    ::close(fd);
    return error;
}

std::atomic<FileSystemCalls*> installed { nullptr };

} // namespace

int FileSystemCalls::renameNoReplace(const QString& from, const QString& to)
{
    return result(::renameat2(
        AT_FDCWD, encoded(from).constData(), AT_FDCWD, encoded(to).constData(), RENAME_NOREPLACE));
}

int FileSystemCalls::rename(const QString& from, const QString& to)
{
    return result(std::rename(encoded(from).constData(), encoded(to).constData()));
}

int FileSystemCalls::link(const QString& from, const QString& to)
{
    return result(::link(encoded(from).constData(), encoded(to).constData()));
}

int FileSystemCalls::unlink(const QString& path)
{
    return result(::unlink(encoded(path).constData()));
}

int FileSystemCalls::lstat(const QString& path, struct stat& info)
{
    return result(::lstat(encoded(path).constData(), &info));
}

int FileSystemCalls::stat(const QString& path, struct stat& info)
{
    return result(::stat(encoded(path).constData(), &info));
}

int FileSystemCalls::access(const QString& path, int mode)
{
    return result(::access(encoded(path).constData(), mode));
}

QString FileSystemCalls::canonicalPath(const QString& path)
{
    return QFileInfo(path).canonicalFilePath();
}

int FileSystemCalls::flushFile(const QString& path)
{
    return flush(path, 0);
}

int FileSystemCalls::flushFolder(const QString& path)
{
    return flush(path, O_DIRECTORY);
}

int FileSystemCalls::flushData(int fd)
{
    return result(::fdatasync(fd));
}

FileSystemCalls& FileSystemCalls::current()
{
    // Never destroyed: the file thread and the launch's recovery may still
    // run a step while exit() destroys statics.
    static FileSystemCalls* const system = new FileSystemCalls;
    FileSystemCalls* calls = installed.load(std::memory_order_acquire);
    return calls ? *calls : *system;
}

ScopedFileSystemCalls::ScopedFileSystemCalls(FileSystemCalls& calls)
    : previous_(installed.exchange(&calls))
{
}

ScopedFileSystemCalls::~ScopedFileSystemCalls()
{
    installed.store(previous_);
}

namespace FileSystem
{

bool renameUnsupported(int error)
{
    return error == EINVAL || error == ENOSYS || error == ENOTSUP || error == EOPNOTSUPP
        || error == EPERM;
}

bool linkUnsupported(int error)
{
    return renameUnsupported(error) || error == EMLINK;
}

int moveNoReplace(const QString& from, const QString& to)
{
    FileSystemCalls& calls = FileSystemCalls::current();
    int error = calls.renameNoReplace(from, to);
    if (error == 0 || !renameUnsupported(error))
        return error;

    // A hard link cannot replace either: link under the new name, then drop
    // the old one.
    error = calls.link(from, to);
    if (error == 0) {
        error = calls.unlink(from);
        if (error != 0)
            calls.unlink(to);
        return error;
    }
    if (!linkUnsupported(error))
        return error;

    // Neither (FAT, exFAT, FUSE drives): look, then rename. Only this
    // program writes these hidden names, so the gap between is harmless.
    struct stat info {
    };
    if (calls.lstat(to, info) == 0)
        return EEXIST;
    return calls.rename(from, to);
}

bool exists(const QString& path)
{
    struct stat info {
    };
    return FileSystemCalls::current().lstat(path, info) == 0;
}

std::optional<qint64> sizeOf(const QString& path)
{
    struct stat info {
    };
    if (FileSystemCalls::current().stat(path, info) != 0)
        return std::nullopt;
    return static_cast<qint64>(info.st_size);
}

std::optional<FolderIdentity> folderOf(const QString& path)
{
    struct stat info {
    };
    if (FileSystemCalls::current().stat(QFileInfo(path).path(), info) != 0
        || !S_ISDIR(info.st_mode))
        return std::nullopt;
    return FolderIdentity { static_cast<quint64>(info.st_dev), static_cast<quint64>(info.st_ino) };
}

int flushFile(const QString& path)
{
    return FileSystemCalls::current().flushFile(path);
}

int flushFolderOf(const QString& path)
{
    return FileSystemCalls::current().flushFolder(QFileInfo(path).path());
}

} // namespace FileSystem

} // namespace platform::foundation
