/*
 * Answers existence, type and permission questions about paths and names the file system under a
 * path. All checks go through FileSystemCalls::current(), so an installed replacement answers
 * instead. driveKind climbs from the path to the nearest folder statfs accepts and maps its type
 * to a DriveKind. For FUSE it reads the mount table and takes the type of the longest mount point
 * holding the path. largestFile turns that kind into a size limit.
 */
#include "platform/foundation/FileProbe.h"

#include "platform/foundation/FileSystem.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace platform::foundation
{

namespace
{

bool statPath(const QString& path, struct stat& info)
{
    // An empty path is false without a call.
    return !path.isEmpty() && FileSystemCalls::current().stat(path, info) == 0;
}

bool accessible(const QString& path, int mode)
{
    return !path.isEmpty() && FileSystemCalls::current().access(path, mode) == 0;
}

// statfs(2) f_type values (linux/magic.h and the drivers' own).
constexpr long kMsdosMagic = 0x4d44;
constexpr long kExfatMagic = 0x2011BAB0;
constexpr long kNtfsMagic = 0x5346544e; // ntfs
constexpr long kNtfs3Magic = 0x7366746e; // ntfs3
constexpr long kFuseMagic = 0x65735546;

// The mount table's field, unescaped ("\040" is a blank).
QByteArray unescaped(const QByteArray& field)
{
    QByteArray text;
    for (qsizetype i = 0; i < field.size(); ++i) {
        // A backslash and three more characters are read as octal digits: 0, 4, 0 give 0*64 + 4*8
        // + 0 = 32.
        if (field[i] == '\\' && i + 3 < field.size()) {
            text += char(
                (field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0'));
            i += 3;
        } else {
            text += field[i];
        }
    }
    return text;
}

// The type /proc/self/mountinfo gives the mount holding `path` ("fuseblk",
// "fuse.fusefat", "fuseblk.exfat"): the longest mount point above it.
QByteArray mountType(const QByteArray& path)
{
    QByteArray best;
    QByteArray type;
    const QList<QByteArray> lines = FileSystemCalls::current().mountTable().split('\n');
    for (const QByteArray& line : lines) {
        const QList<QByteArray> fields = line.split(' ');
        // In mountinfo, field 4 (counting from 0) is the mount point, and the field after the lone
        // "-" is the file system type.
        const qsizetype separator = fields.indexOf("-");
        if (fields.size() < 5 || separator < 0 || separator + 1 >= fields.size())
            continue;
        const QByteArray point = unescaped(fields[4]);
        // Equal, or a prefix ending at a "/" boundary: /media/usb holds /media/usb/a but not
        // /media/usb2.
        const bool above = path == point
            || (path.startsWith(point) && (point.endsWith('/') || path[point.size()] == '/'));
        // With >=, a later line for an equally long point replaces the earlier one.
        if (above && point.size() >= best.size()) {
            best = point;
            type = fields[separator + 1];
        }
    }
    return type;
}

FileProbe::DriveKind fuseKind(const QByteArray& path)
{
    const QByteArray type = mountType(path).toLower();
    // Checked before "fat", which "exfat" also contains.
    if (type.contains("exfat"))
        return FileProbe::DriveKind::exfat;
    if (type.contains("fat") || type.contains("msdos"))
        return FileProbe::DriveKind::fatThroughFuse;
    if (type.contains("ntfs"))
        return FileProbe::DriveKind::ntfs;
    return FileProbe::DriveKind::fuseBlock;
}

} // namespace

int64_t FileProbe::largestFile(DriveKind kind)
{
    switch (kind) {
    case DriveKind::fat:
        return 0xFFFFFFFFLL; // 4 GiB - 1
    case DriveKind::fatThroughFuse:
        return 0x7FFFFFFFLL; // 2 GiB - 1
    default:
        return 0;
    }
}

FileProbe::DriveKind FileProbe::driveKind(const QString& path)
{
    // The file itself may not exist yet: its folder, or the nearest one up, says.
    QString existing = QFileInfo(path).absoluteFilePath();
    struct statfs drive {
    };
    // Climbs one folder at a time: for a missing /media/usb/new/a.txt it tries /media/usb/new,
    // then /media/usb; the parent of "/" is "/", which ends the loop.
    while (FileSystemCalls::current().statfs(existing, drive) != 0) {
        const QString parent = QFileInfo(existing).path();
        if (parent == existing)
            return DriveKind::other;
        existing = parent;
    }
    switch (static_cast<long>(drive.f_type)) {
    case kMsdosMagic:
        return DriveKind::fat;
    case kExfatMagic:
        return DriveKind::exfat;
    case kNtfsMagic:
    case kNtfs3Magic:
        return DriveKind::ntfs;
    case kFuseMagic:
        // cleanPath drops trailing slashes and "..", so the bytes compare with unescaped mount
        // points.
        return fuseKind(QFile::encodeName(QDir::cleanPath(existing)));
    default:
        return DriveKind::other;
    }
}

bool FileProbe::exists(const QString& path)
{
    struct stat info {
    };
    return statPath(path, info);
}

bool FileProbe::isDirectory(const QString& path)
{
    struct stat info {
    };
    // stat follows symbolic links, so a link to a folder counts as a folder.
    return statPath(path, info) && S_ISDIR(info.st_mode);
}

bool FileProbe::isReadable(const QString& path)
{
    return accessible(path, R_OK);
}

bool FileProbe::isWritable(const QString& path)
{
    return accessible(path, W_OK);
}

} // namespace platform::foundation
