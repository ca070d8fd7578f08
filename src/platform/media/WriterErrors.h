#pragma once

#include "platform/media/MediaError.h"

#include <QString>

namespace platform::media
{

// The media errors the writing side reports, built the same way everywhere.
namespace WriterErrors
{

MediaError make(
    int code, const QString& description, const std::optional<QString>& path = std::nullopt);

// FFmpeg's text for one of its (negative) error codes.
QString ffmpegText(int averror);

// A failure to create the output file, from the errno of open(2): a missing
// folder, a read-only place or an existing file is "not writable" (with the
// path), a full disk is "disk full", a size over the drive's limit "file too
// large", a name the drive cannot store (EINVAL, EILSEQ) "file name not
// storable", the rest unknown.
//
// Drives with Windows' naming rules (FAT, exFAT, NTFS) refuse such a name
// with other codes through FUSE: FAT with EPERM, exFAT with ENOENT. When a
// create fails so on such a drive (its type read then, through
// foundation::FileProbe), in a folder that exists, and the name has a
// character those drives cannot store (on FAT through FUSE, or a FUSE drive
// of unknown type, any character outside ASCII too), the name is the cause.
MediaError fileCreation(int errnoValue, const QString& path);

// The errno a failed write of `length` bytes at `position` of `path` really
// means: FAT drivers refuse the write that would pass the largest file they
// hold with EPERM instead of EFBIG (through FUSE already at 2 GiB, the drive
// type read when it happens). Any other errno is returned unchanged.
int writeErrno(int errnoValue, int64_t position, int64_t length, const QString& path);

// A failed FFmpeg call while writing `path` (may be empty: an encoder does
// not know its file); `what` says which step. A full disk or quota gives
// "disk full", a file over the drive's size limit "file too large", a missing
// encoder "encoder not found", the rest "unknown".
MediaError ffmpegFailure(int averror, const QString& what, const QString& path);

// Throws MediaException(ffmpegFailure(...)) when `averror` is negative;
// returns it otherwise. A "disk full" error carries `drive`, what the
// output's drive looked like when the write failed.
int check(int averror, const char* what, const QString& path,
    const std::optional<DiskSpaceAtFailure>& drive = std::nullopt);

// The output open at `fd` and its drive, measured right after a write to it
// failed for want of space; nothing when either cannot be read.
std::optional<DiskSpaceAtFailure> measureFullDrive(int fd);

} // namespace WriterErrors

} // namespace platform::media
