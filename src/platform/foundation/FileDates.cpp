/*
 * Sets and reads a file's creation date by storing it as the modification time plus a user
 * extended attribute. setCreationDate writes both file times through FileTimes::current(), which
 * tests can replace. It then reads the modification time back to confirm the drive kept it, and
 * records the ISO text attribute. creationDate prefers that attribute, then the statx birth time,
 * then the modification time, and falls back to plain stat where statx is missing.
 */
#include "platform/foundation/FileDates.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace platform::foundation
{

namespace
{

// FAT keeps modification times in steps of two seconds.
constexpr qint64 kCoarsestStepMSecs = 2000;

// Set by setCurrentForTesting; atomic so current() may be read from any thread while a test swaps
// it.
std::atomic<const FileTimes*> substitute { nullptr };

FileDateResult failure(const QString& what, const QString& path, int error)
{
    return { false, error,
        QStringLiteral("%1 of “%2”: %3")
            .arg(what, path, QString::fromLocal8Bit(std::strerror(error))) };
}

QDateTime fromTimestamp(qint64 seconds, quint32 nanoseconds)
{
    // Drops sub-millisecond precision: 1 s and 500999999 ns give 1500 ms.
    return QDateTime::fromMSecsSinceEpoch(seconds * 1000 + nanoseconds / 1000000, Qt::UTC);
}

std::optional<QDateTime> attributeDate(const QByteArray& path)
{
    char text[64];
    // A value longer than the buffer makes getxattr fail; any failure, like a missing attribute,
    // or an empty value gives nothing.
    const ssize_t size = ::getxattr(path.constData(), creationDateAttribute, text, sizeof text);
    if (size <= 0)
        return std::nullopt;
    const QDateTime date = QDateTime::fromString(
        QString::fromLatin1(text, static_cast<qsizetype>(size)), Qt::ISODateWithMs);
    if (!date.isValid())
        return std::nullopt;
    return date.toUTC();
}

} // namespace

FileTimes::~FileTimes() = default;

int FileTimes::setTimes(const QByteArray& path, const struct timespec times[2]) const
{
    // AT_FDCWD with flags 0 resolves relative paths from the working directory and follows
    // symbolic links.
    return ::utimensat(AT_FDCWD, path.constData(), times, 0) == 0 ? 0 : errno;
}

std::optional<struct timespec> FileTimes::modificationTime(const QByteArray& path) const
{
    struct stat info {
    };
    if (::stat(path.constData(), &info) != 0)
        return std::nullopt;
    return info.st_mtim;
}

const FileTimes& FileTimes::current()
{
    static const FileTimes real;
    const FileTimes* times = substitute.load(std::memory_order_acquire);
    return times ? *times : real;
}

void FileTimes::setCurrentForTesting(const FileTimes* times)
{
    substitute.store(times, std::memory_order_release);
}

FileDateResult setCreationDate(const QString& path, const QDateTime& date)
{
    if (!date.isValid())
        return failure(QStringLiteral("Cannot set an invalid creation date"), path, EINVAL);
    const QByteArray encodedPath = QFile::encodeName(path);

    // Milliseconds may be negative (before 1970): split with floor division.
    const qint64 msecs = date.toMSecsSinceEpoch();
    // -1500 ms gives -2 seconds and a 500 ms remainder, so tv_nsec stays within 0..999999999 as
    // utimensat needs.
    const qint64 seconds = msecs >= 0 ? msecs / 1000 : -((-msecs + 999) / 1000);
    struct timespec time {
    };
    time.tv_sec = static_cast<time_t>(seconds);
    time.tv_nsec = static_cast<long>((msecs - seconds * 1000) * 1000000);
    const struct timespec times[2] { time, time };
    const FileTimes& calls = FileTimes::current();
    if (const int error = calls.setTimes(encodedPath, times))
        return failure(QStringLiteral("Cannot set the modification time"), path, error);

    // Some drivers answer success and keep nothing (or clamp a date they
    // cannot store, like FAT before 1980): believe only what reads back.
    const std::optional<struct timespec> kept = calls.modificationTime(encodedPath);
    if (!kept)
        return failure(
            QStringLiteral("Cannot read back the modification time"), path, errno ? errno : EIO);
    const QDateTime keptDate = fromTimestamp(kept->tv_sec, static_cast<quint32>(kept->tv_nsec));
    // Accepts a read-back within 2 s either way: 12:00:01 kept as 12:00:00 passes, while a drive
    // keeping another day fails with errorCode 0.
    if (std::llabs(keptDate.toMSecsSinceEpoch() - msecs) >= kCoarsestStepMSecs)
        return { false, 0,
            QStringLiteral("The drive did not keep the date on “%1”: it reads %2 instead of %3")
                .arg(path, keptDate.toString(Qt::ISODate), date.toUTC().toString(Qt::ISODate)) };

    const QByteArray text = date.toUTC().toString(Qt::ISODateWithMs).toLatin1();
    // ENOTSUP means the file system takes no user attributes; the date then lives only in the
    // modification time and the call still succeeds.
    if (::setxattr(encodedPath.constData(), creationDateAttribute, text.constData(),
            static_cast<size_t>(text.size()), 0)
            != 0
        && errno != ENOTSUP)
        return failure(QStringLiteral("Cannot record the creation date"), path, errno);
    return { true, 0, QString() };
}

std::optional<QDateTime> creationDate(const QString& path)
{
    const QByteArray encodedPath = QFile::encodeName(path);
    if (std::optional<QDateTime> recorded = attributeDate(encodedPath))
        return recorded;

    struct statx info {
    };
    // stx_mask says which of the requested times the file system filled in.
    if (::statx(AT_FDCWD, encodedPath.constData(), 0, STATX_BTIME | STATX_MTIME, &info) == 0) {
        if (info.stx_mask & STATX_BTIME)
            return fromTimestamp(info.stx_btime.tv_sec, info.stx_btime.tv_nsec);
        return fromTimestamp(info.stx_mtime.tv_sec, info.stx_mtime.tv_nsec);
    }
    // Only a missing statx falls through to stat; any other statx failure means the file cannot be
    // examined.
    if (errno != ENOSYS)
        return std::nullopt;
    struct stat plain {
    };
    if (::stat(encodedPath.constData(), &plain) != 0)
        return std::nullopt;
    return fromTimestamp(plain.st_mtim.tv_sec, static_cast<quint32>(plain.st_mtim.tv_nsec));
}

} // namespace platform::foundation
