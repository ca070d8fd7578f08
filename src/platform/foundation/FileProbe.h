#pragma once

#include <QString>

#include <cstdint>

namespace platform::foundation
{

// File-system checks made before touching a file, from stat() and access()
// through the file system calls' table (a test plays a refused access or a
// drive's kind with its double there).
namespace FileProbe
{

// The file systems whose limits a failed write is told apart by: FAT
// (file names without "\"*:<>?|, files under 4 GiB; through FUSE under
// 2 GiB, the drivers keeping offsets in 31 bits), exFAT and NTFS (the
// same names). `fuseBlock` is a drive mounted through FUSE whose type the
// mount table does not say.
enum class DriveKind { other, fat, fatThroughFuse, exfat, ntfs, fuseBlock };

// Whether the drive follows Windows' naming rules (or may: an unnamed FUSE drive).
inline bool hasWindowsNames(DriveKind kind)
{
    return kind != DriveKind::other;
}
// The largest file the drive holds, or 0 for no limit that matters here.
int64_t largestFile(DriveKind kind);

bool exists(const QString& path);
bool isDirectory(const QString& path);
bool isReadable(const QString& path);
bool isWritable(const QString& path);
// The file system holding `path`, or its nearest existing folder: statfs,
// and for a FUSE drive the type the mount table gives it. Read only when
// a write or create has failed, to name the cause.
DriveKind driveKind(const QString& path);

} // namespace FileProbe

} // namespace platform::foundation
