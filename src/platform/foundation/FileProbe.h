#pragma once

#include <QString>

#include <cstdint>

namespace platform::foundation
{

// File-system checks made before touching a file. The default answers from
// stat() and access(); tests substitute their own probe because access()
// grants everything to root, which is who CI runs as.
class FileProbe
{
public:
    // The file systems whose limits a failed write is told apart by: FAT
    // (file names without "\"*:<>?|, files under 4 GiB; through FUSE under
    // 2 GiB, the drivers keeping offsets in 31 bits), exFAT and NTFS (the
    // same names). `fuseBlock` is a drive mounted through FUSE whose type the
    // mount table does not say.
    enum class DriveKind { other, fat, fatThroughFuse, exfat, ntfs, fuseBlock };

    // Whether the drive follows Windows' naming rules (or may: an unnamed FUSE drive).
    static bool hasWindowsNames(DriveKind kind) { return kind != DriveKind::other; }
    // The largest file the drive holds, or 0 for no limit that matters here.
    static int64_t largestFile(DriveKind kind);

    virtual ~FileProbe();

    virtual bool exists(const QString& path) const;
    virtual bool isDirectory(const QString& path) const;
    virtual bool isReadable(const QString& path) const;
    virtual bool isWritable(const QString& path) const;
    // The file system holding `path`, or its nearest existing folder: statfs,
    // and for a FUSE drive the type the mount table gives it. Read only when
    // a write or create has failed, to name the cause.
    virtual DriveKind driveKind(const QString& path) const;

    // The probe in use: the substitute while one is set, else the default.
    static const FileProbe& current();
    // `probe` must outlive its use; nullptr restores the default.
    static void setCurrentForTesting(const FileProbe* probe);
};

} // namespace platform::foundation
