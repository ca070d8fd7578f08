#include "platform/media/WriterErrors.h"

#include "platform/foundation/FileProbe.h"

#include <QFileInfo>

extern "C" {
#include <libavutil/error.h>
}

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <sys/statvfs.h>

namespace platform::media::WriterErrors
{

MediaError make(int code, const QString& description, const std::optional<QString>& path)
{
    return MediaError { kMediaErrorDomain, code, description, path };
}

QString ffmpegText(int averror)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_make_error_string(text, sizeof text, averror);
    return QString::fromUtf8(text);
}

namespace
{

// What FAT, exFAT and NTFS with Windows' rules refuse in a name.
bool hasWindowsUnstorableCharacter(const QString& name)
{
    for (const QChar c : name)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F || QStringLiteral("\"*:<>?\\|").contains(c))
            return true;
    return name.endsWith(u'.') || name.endsWith(u' ');
}

bool hasCharacterOutsideAscii(const QString& name)
{
    for (const QChar c : name)
        if (c.unicode() > 0x7F)
            return true;
    return false;
}

// A refused create that is the drive refusing the name (see fileCreation).
bool nameRefused(int errnoValue, const QString& path)
{
    if (errnoValue != EPERM && errnoValue != ENOENT)
        return false;
    const QFileInfo file(path);
    namespace FileProbe = foundation::FileProbe;
    using Kind = FileProbe::DriveKind;
    const Kind kind = FileProbe::driveKind(path);
    // FAT's driver in FUSE keeps to the characters of short names: it
    // refuses any name outside ASCII as it refuses a Windows one.
    const bool refusable = hasWindowsUnstorableCharacter(file.fileName())
        || ((kind == Kind::fatThroughFuse || kind == Kind::fuseBlock)
            && hasCharacterOutsideAscii(file.fileName()));
    if (!refusable)
        return false;
    // ENOENT in a folder that is not there is the folder's absence.
    if (!FileProbe::isDirectory(file.path()))
        return false;
    return FileProbe::hasWindowsNames(kind);
}

} // namespace

int writeErrno(int errnoValue, int64_t position, int64_t length, const QString& path)
{
    if (errnoValue != EPERM || position < 0 || length <= 0)
        return errnoValue;
    // The refused write reaches past the largest file; a driver that took
    // all it could first refuses at the limit itself.
    const auto passes
        = [&](int64_t largest) { return position <= largest + 1 && position + length > largest; };
    // A write over 4 GiB refused so is FAT's limit, whatever the type says.
    if (passes(0xFFFFFFFFLL))
        return EFBIG;
    const int64_t largest
        = foundation::FileProbe::largestFile(foundation::FileProbe::driveKind(path));
    return largest > 0 && passes(largest) ? EFBIG : errnoValue;
}

MediaError fileCreation(int errnoValue, const QString& path)
{
    const QString reason = QString::fromLocal8Bit(std::strerror(errnoValue));
    if (nameRefused(errnoValue, path))
        return make(MediaErrorCode::fileNameNotStorable,
            QStringLiteral("Cannot create the output file %1: %2").arg(path, reason), path);
    switch (errnoValue) {
    case ENOSPC:
    case EDQUOT:
        return make(MediaErrorCode::diskFull,
            QStringLiteral("Cannot create the output file: the disk is full (%1)").arg(path), path);
    case EFBIG:
        return make(MediaErrorCode::fileTooLarge,
            QStringLiteral("Cannot create the output file %1: %2").arg(path, reason), path);
    case EINVAL:
    case EILSEQ:
        // What open(2) says when the drive refuses a name: a character FAT,
        // exFAT or NTFS with Windows' rules cannot store, or one outside the
        // drive's character set.
        return make(MediaErrorCode::fileNameNotStorable,
            QStringLiteral("Cannot create the output file %1: %2").arg(path, reason), path);
    case EEXIST:
        return make(MediaErrorCode::fileAlreadyExists,
            QStringLiteral("Cannot create the output file: a file already exists at %1").arg(path),
            path);
    case ENOENT:
    case ENOTDIR:
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ENAMETOOLONG:
        return make(MediaErrorCode::fileAlreadyExists,
            QStringLiteral("Cannot write the output file %1: %2").arg(path, reason), path);
    default:
        return make(MediaErrorCode::unknown,
            QStringLiteral("Cannot create the output file %1: %2").arg(path, reason), path);
    }
}

MediaError ffmpegFailure(int averror, const QString& what, const QString& path)
{
    const std::optional<QString> file = path.isEmpty() ? std::nullopt : std::optional(path);
    if (averror == AVERROR(ENOSPC) || averror == AVERROR(EDQUOT))
        return make(MediaErrorCode::diskFull,
            QStringLiteral("%1 failed: the disk is full (%2)").arg(what, path), file);
    if (averror == AVERROR(EFBIG))
        return make(MediaErrorCode::fileTooLarge,
            QStringLiteral("%1 failed: %2 (%3)").arg(what, ffmpegText(averror), path), file);
    if (averror == AVERROR_ENCODER_NOT_FOUND)
        return make(MediaErrorCode::encoderNotFound,
            QStringLiteral("%1 failed: encoder not found").arg(what));
    return make(MediaErrorCode::unknown,
        QStringLiteral("%1 failed: %2").arg(what, ffmpegText(averror)), file);
}

int check(int averror, const char* what, const QString& path,
    const std::optional<DiskSpaceAtFailure>& drive)
{
    if (averror < 0) {
        MediaError error = ffmpegFailure(averror, QString::fromUtf8(what), path);
        if (error.code == MediaErrorCode::diskFull)
            error.diskSpace = drive;
        throw MediaException(error);
    }
    return averror;
}

std::optional<DiskSpaceAtFailure> measureFullDrive(int fd)
{
    struct stat file {
    };
    struct statvfs drive {
    };
    if (::fstat(fd, &file) != 0 || ::fstatvfs(fd, &drive) != 0)
        return std::nullopt;
    // The unfinished output is removed after the failure, and its blocks
    // with it.
    const int64_t freed = int64_t(file.st_blocks) * 512;
    return DiskSpaceAtFailure { int64_t(file.st_size),
        int64_t(drive.f_bavail) * int64_t(drive.f_frsize) + freed };
}

} // namespace platform::media::WriterErrors
