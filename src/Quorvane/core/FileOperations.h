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

// The few file operations that the in-place replacement of an input and the
// placing of outputs need, as the batch converter's errors, through the
// platform's file system calls (where a test makes any one of them fail).
namespace FileOperations
{

// Whether a directory entry of any kind (dangling links included) is there.
bool exists(const QString& path);
// The permission bits (mode & 07777) of the file `path` leads to.
std::optional<mode_t> permissions(const QString& path);
FileResult setPermissions(const QString& path, mode_t mode);
// Renames `from` to `to`, failing with EEXIST rather than replacing
// anything that stands at `to`.
FileResult moveNoReplace(const QString& from, const QString& to);
// Swaps the two names in one step, both of which must exist. Fails with
// EINVAL (or ENOSYS, ENOTSUP) where the file system cannot do this.
FileResult exchange(const QString& a, const QString& b);
FileResult remove(const QString& path);
// Makes what was written to `path` durable before its name changes.
FileResult flushToDisk(const QString& path);
// Makes the names in the folder of `path` durable after renames there.
FileResult flushFolderOf(const QString& path);

// Whether `error` says the file system cannot do what was asked, rather
// than that something went wrong (a drive without Unix permissions, a
// rename it does not know).
bool unsupportedByFileSystem(const FileError& error);

} // namespace FileOperations

// The error for a failed operation on `path`: "<what> “<name>”: <strerror>".
FileError fileError(int errnoCode, const QString& what, const QString& path);

} // namespace Quorvane
