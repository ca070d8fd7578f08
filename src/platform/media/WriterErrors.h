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
MediaError fileCreation(int errnoValue, const QString& path);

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
