#include "platform/foundation/FileDates.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <cerrno>
#include <cstring>

namespace platform::foundation
{

namespace
{

FileDateResult failure(const QString& what, const QString& path, int error)
{
    return { false, error,
        QStringLiteral("%1 of “%2”: %3")
            .arg(what, path, QString::fromLocal8Bit(std::strerror(error))) };
}

QDateTime fromTimestamp(qint64 seconds, quint32 nanoseconds)
{
    return QDateTime::fromMSecsSinceEpoch(seconds * 1000 + nanoseconds / 1000000, Qt::UTC);
}

std::optional<QDateTime> attributeDate(const QByteArray& path)
{
    char text[64];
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

FileDateResult setCreationDate(const QString& path, const QDateTime& date)
{
    if (!date.isValid())
        return failure(QStringLiteral("Cannot set an invalid creation date"), path, EINVAL);
    const QByteArray encodedPath = QFile::encodeName(path);

    // Milliseconds may be negative (before 1970): split with floor division.
    const qint64 msecs = date.toMSecsSinceEpoch();
    const qint64 seconds = msecs >= 0 ? msecs / 1000 : -((-msecs + 999) / 1000);
    struct timespec times[2] {};
    times[0].tv_nsec = UTIME_OMIT; // access time stays
    times[1].tv_sec = static_cast<time_t>(seconds);
    times[1].tv_nsec = static_cast<long>((msecs - seconds * 1000) * 1000000);
    if (::utimensat(AT_FDCWD, encodedPath.constData(), times, 0) != 0)
        return failure(QStringLiteral("Cannot set the modification time"), path, errno);

    const QByteArray text = date.toUTC().toString(Qt::ISODateWithMs).toLatin1();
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
    if (::statx(AT_FDCWD, encodedPath.constData(), 0, STATX_BTIME | STATX_MTIME, &info) == 0) {
        if (info.stx_mask & STATX_BTIME)
            return fromTimestamp(info.stx_btime.tv_sec, info.stx_btime.tv_nsec);
        return fromTimestamp(info.stx_mtime.tv_sec, info.stx_mtime.tv_nsec);
    }
    if (errno != ENOSYS)
        return std::nullopt;
    struct stat plain {
    };
    if (::stat(encodedPath.constData(), &plain) != 0)
        return std::nullopt;
    return fromTimestamp(plain.st_mtim.tv_sec, static_cast<quint32>(plain.st_mtim.tv_nsec));
}

} // namespace platform::foundation
