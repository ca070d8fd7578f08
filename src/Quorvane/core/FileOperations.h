#pragma once

#include "ConversionEngine/errors/FileSystemError.h"
#include "platform/media/MediaError.h"

#include <QString>

#include <sys/types.h>

#include <optional>

namespace Quorvane
{

// A failed file operation, as the error the batch converter reports: domain
// ConversionEngine::kPosixErrorDomain, the errno code and its text.
using FileError = platform::media::MediaError;
using FileResult = std::optional<FileError>; // no value: the operation succeeded

// The few file operations that the in-place replacement of an input needs,
// behind an interface so that tests can make any one of them fail.
class FileOperations
{
public:
    virtual ~FileOperations() = default;

    // Whether a directory entry of any kind (dangling links included) is there.
    virtual bool exists(const QString& path) = 0;
    // The permission bits (mode & 07777) of the file `path` leads to.
    virtual std::optional<mode_t> permissions(const QString& path) = 0;
    virtual FileResult setPermissions(const QString& path, mode_t mode) = 0;
    // Renames `from` to `to`, failing with EEXIST rather than replacing
    // anything that stands at `to`.
    virtual FileResult moveNoReplace(const QString& from, const QString& to) = 0;
    // Swaps the two names in one step, both of which must exist. Fails with
    // EINVAL (or ENOSYS, ENOTSUP) where the file system cannot do this.
    virtual FileResult exchange(const QString& a, const QString& b) = 0;
    virtual FileResult remove(const QString& path) = 0;
    // Makes what was written to `path` durable before its name changes.
    virtual FileResult flushToDisk(const QString& path) = 0;
    // Makes the names in the folder of `path` durable after renames there.
    virtual FileResult flushFolderOf(const QString& path) = 0;

    // Whether `error` says the file system cannot do what was asked, rather
    // than that something went wrong (a drive without Unix permissions, a
    // rename it does not know).
    static bool unsupportedByFileSystem(const FileError& error);

    // The real file system.
    static FileOperations& system();
};

// The real file system, through the platform's file system calls.
class SystemFileOperations final : public FileOperations
{
public:
    bool exists(const QString& path) override;
    std::optional<mode_t> permissions(const QString& path) override;
    FileResult setPermissions(const QString& path, mode_t mode) override;
    FileResult moveNoReplace(const QString& from, const QString& to) override;
    FileResult exchange(const QString& a, const QString& b) override;
    FileResult remove(const QString& path) override;
    FileResult flushToDisk(const QString& path) override;
    FileResult flushFolderOf(const QString& path) override;
};

// The error for a failed operation on `path`: "<what> “<name>”: <strerror>".
FileError fileError(int errnoCode, const QString& what, const QString& path);

} // namespace Quorvane
