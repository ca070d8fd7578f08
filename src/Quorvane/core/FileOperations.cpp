#include "Quorvane/core/FileOperations.h"

#include "platform/foundation/FileSystem.h"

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

namespace FileSystem = platform::foundation::FileSystem;
using platform::foundation::FileSystemCalls;

namespace
{

FileResult moveError(int err, const QString& from, const QString& to)
{
    if (err == 0)
        return std::nullopt;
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
    // Never destroyed: a step of the file thread may still run at exit.
    static SystemFileOperations* const operations = new SystemFileOperations;
    return *operations;
}

bool SystemFileOperations::exists(const QString& path)
{
    return FileSystem::exists(path);
}

std::optional<mode_t> SystemFileOperations::permissions(const QString& path)
{
    struct stat st {
    };
    const auto encoded = FileSystem::systemPath(path);
    if (!encoded || ::stat(encoded->constData(), &st) != 0)
        return std::nullopt;
    return st.st_mode & 07777;
}

FileResult SystemFileOperations::setPermissions(const QString& path, mode_t mode)
{
    const auto encoded = FileSystem::systemPath(path);
    if (encoded && ::chmod(encoded->constData(), mode) == 0)
        return std::nullopt;
    const int err = encoded ? errno : EINVAL;
    return fileError(err,
        QStringLiteral("Could not set the permissions of “%1”").arg(QFileInfo(path).fileName()),
        path);
}

FileResult SystemFileOperations::moveNoReplace(const QString& from, const QString& to)
{
    return moveError(FileSystem::moveNoReplace(from, to), from, to);
}

FileResult SystemFileOperations::exchange(const QString& a, const QString& b)
{
    const auto encodedA = FileSystem::systemPath(a);
    const auto encodedB = FileSystem::systemPath(b);
    if (!encodedA || !encodedB)
        return fileError(EINVAL,
            QStringLiteral("Could not swap “%1” and “%2”")
                .arg(QFileInfo(a).fileName(), QFileInfo(b).fileName()),
            a);
    if (::renameat2(
            AT_FDCWD, encodedA->constData(), AT_FDCWD, encodedB->constData(), RENAME_EXCHANGE)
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
    const int err = FileSystem::flushFile(path);
    if (err == 0)
        return std::nullopt;
    return fileError(
        err, QStringLiteral("Could not write “%1” to disk").arg(QFileInfo(path).fileName()), path);
}

FileResult SystemFileOperations::flushFolderOf(const QString& path)
{
    const int err = FileSystem::flushFolderOf(path);
    if (err == 0)
        return std::nullopt;
    return fileError(err,
        QStringLiteral("Could not write the folder of “%1” to disk")
            .arg(QFileInfo(path).fileName()),
        path);
}

FileResult SystemFileOperations::remove(const QString& path)
{
    const int err = FileSystemCalls::current().unlink(path);
    if (err == 0)
        return std::nullopt;
    return fileError(
        err, QStringLiteral("Could not remove “%1”").arg(QFileInfo(path).fileName()), path);
}

} // namespace Quorvane
