/*
 * Wraps single file-system calls so that each gives no value on success or a FileError holding the
 * errno code, a sentence naming the file or files and the errno's text. The calls go through the
 * platform FileSystem helpers or FileSystemCalls::current(), all of which return an errno-style
 * code with 0 for success, so each wrapper only tests for 0 and builds the message. For two-path
 * operations the error's path is the first one.
 */
#include "Quorvane/core/FileOperations.h"

#include "platform/foundation/FileSystem.h"

#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace Quorvane
{

namespace FileSystem = platform::foundation::FileSystem;
using platform::foundation::FileSystemCalls;

namespace
{

// Shared shape for a rename result: 0 means success; the message names only the two file names,
// while the full `from` path is kept as the error's path.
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

FileError fileError(int errnoCode, const QString& what, const QString& path)
{
    // For example "Could not remove “a.mp4”" with ENOENT becomes "Could not remove “a.mp4”: "
    // followed by the system's text for ENOENT, decoded from the local 8-bit encoding.
    return FileError { ConversionEngine::kPosixErrorDomain, errnoCode,
        what + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errnoCode)), path };
}

namespace FileOperations
{

bool unsupportedByFileSystem(const FileError& error)
{
    // Only POSIX-domain errors qualify; both ENOTSUP and EOPNOTSUPP are listed because some
    // platforms give them different values.
    return error.domain == ConversionEngine::kPosixErrorDomain
        && (error.code == EINVAL || error.code == ENOSYS || error.code == ENOTSUP
            || error.code == EOPNOTSUPP);
}

bool exists(const QString& path)
{
    return FileSystem::exists(path);
}

std::optional<mode_t> permissions(const QString& path)
{
    struct stat st {
    };
    // On failure no errno is kept: the caller only learns that the bits could not be read.
    if (FileSystemCalls::current().stat(path, st) != 0)
        return std::nullopt;
    // 07777 keeps the rwx bits plus setuid, setgid and sticky, dropping the file-type bits of
    // st_mode.
    return st.st_mode & 07777;
}

FileResult setPermissions(const QString& path, mode_t mode)
{
    const int err = FileSystemCalls::current().chmod(path, mode);
    if (err == 0)
        return std::nullopt;
    return fileError(err,
        QStringLiteral("Could not set the permissions of “%1”").arg(QFileInfo(path).fileName()),
        path);
}

FileResult moveNoReplace(const QString& from, const QString& to)
{
    return moveError(FileSystem::moveNoReplace(from, to), from, to);
}

FileResult exchange(const QString& a, const QString& b)
{
    const int err = FileSystemCalls::current().exchange(a, b);
    if (err == 0)
        return std::nullopt;
    return fileError(err,
        QStringLiteral("Could not swap “%1” and “%2”")
            .arg(QFileInfo(a).fileName(), QFileInfo(b).fileName()),
        a);
}

FileResult flushToDisk(const QString& path)
{
    const int err = FileSystem::flushFile(path);
    if (err == 0)
        return std::nullopt;
    return fileError(
        err, QStringLiteral("Could not write “%1” to disk").arg(QFileInfo(path).fileName()), path);
}

FileResult flushFolderOf(const QString& path)
{
    const int err = FileSystem::flushFolderOf(path);
    if (err == 0)
        return std::nullopt;
    return fileError(err,
        QStringLiteral("Could not write the folder of “%1” to disk")
            .arg(QFileInfo(path).fileName()),
        path);
}

FileResult remove(const QString& path)
{
    const int err = FileSystemCalls::current().unlink(path);
    if (err == 0)
        return std::nullopt;
    return fileError(
        err, QStringLiteral("Could not remove “%1”").arg(QFileInfo(path).fileName()), path);
}

} // namespace FileOperations

} // namespace Quorvane
