#include "Quorvane/core/FileOperations.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Quorvane
{

namespace
{

bool linksUnsupported(int err)
{
    return err == EINVAL || err == ENOSYS || err == ENOTSUP || err == EOPNOTSUPP || err == EPERM
        || err == EMLINK;
}

FileError moveError(int err, const QString& from, const QString& to)
{
    return fileError(err,
        QStringLiteral("Could not move “%1” to “%2”")
            .arg(QFileInfo(from).fileName(), QFileInfo(to).fileName()),
        from);
}

} // namespace

bool FileOperations::unsupportedByFileSystem(const FileError& error)
{
    return error.domain == ConversionEngine::kPosixErrorDomain
        && (error.code == EINVAL || error.code == ENOSYS || error.code == ENOTSUP
            || error.code == EOPNOTSUPP);
}

FileError fileError(int errnoCode, const QString& what, const QString& path)
{
    return FileError { ConversionEngine::kPosixErrorDomain, errnoCode,
        what + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errnoCode)), path };
}

FileOperations& FileOperations::system()
{
    static SystemFileOperations operations;
    return operations;
}

bool SystemFileOperations::exists(const QString& path)
{
    struct stat st {
    };
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

std::optional<mode_t> SystemFileOperations::permissions(const QString& path)
{
    struct stat st {
    };
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    return st.st_mode & 07777;
}

FileResult SystemFileOperations::setPermissions(const QString& path, mode_t mode)
{
    if (::chmod(QFile::encodeName(path).constData(), mode) == 0)
        return std::nullopt;
    const int err = errno;
    return fileError(err,
        QStringLiteral("Could not set the permissions of “%1”").arg(QFileInfo(path).fileName()),
        path);
}

FileResult SystemFileOperations::moveNoReplace(const QString& from, const QString& to)
{
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE)
        == 0)
        return std::nullopt;
    int err = errno;
    if (err != EINVAL && err != ENOSYS && err != ENOTSUP && err != EOPNOTSUPP)
        return moveError(err, from, to);

    // The file system cannot rename without replacing; a hard link cannot
    // replace either, so link under the new name and drop the old one.
    if (::link(source.constData(), target.constData()) == 0) {
        if (::unlink(source.constData()) == 0)
            return std::nullopt;
        err = errno;
        ::unlink(target.constData());
        return moveError(err, from, to);
    }
    err = errno;
    if (!linksUnsupported(err))
        return moveError(err, from, to);

    // No hard links either (FAT, some network shares): look before renaming.
    struct stat st {
    };
    if (::lstat(target.constData(), &st) == 0)
        return moveError(EEXIST, from, to);
    if (::rename(source.constData(), target.constData()) == 0)
        return std::nullopt;
    return moveError(errno, from, to);
}

FileResult SystemFileOperations::exchange(const QString& a, const QString& b)
{
    if (::renameat2(AT_FDCWD, QFile::encodeName(a).constData(), AT_FDCWD,
            QFile::encodeName(b).constData(), RENAME_EXCHANGE)
        == 0)
        return std::nullopt;
    const int err = errno;
    return fileError(err,
        QStringLiteral("Could not swap “%1” and “%2”")
            .arg(QFileInfo(a).fileName(), QFileInfo(b).fileName()),
        a);
}

FileResult SystemFileOperations::flushToDisk(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    int err = 0;
    if (fd < 0)
        err = errno;
    else if (::fsync(fd) != 0 && errno != EINVAL && errno != EROFS)
        err = errno; // EINVAL, EROFS: a file that cannot be synced has nothing pending
    if (fd >= 0)
        ::close(fd);
    if (err == 0)
        return std::nullopt;
    return fileError(
        err, QStringLiteral("Could not write “%1” to disk").arg(QFileInfo(path).fileName()), path);
}

FileResult SystemFileOperations::remove(const QString& path)
{
    if (::unlink(QFile::encodeName(path).constData()) == 0)
        return std::nullopt;
    const int err = errno;
    return fileError(
        err, QStringLiteral("Could not remove “%1”").arg(QFileInfo(path).fileName()), path);
}

} // namespace Quorvane
