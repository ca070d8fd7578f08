/*
 * Asks statvfs about the volume holding a path. On failure the reading gets errno and its text. On
 * success it gets the free blocks times the block size.
 */
#include "platform/foundation/DiskSpace.h"

#include <QFile>

#include <sys/statvfs.h>

#include <cerrno>
#include <cstring>

namespace platform::foundation {

DiskSpaceReading availableDiskSpace(const QString& path)
{
    DiskSpaceReading reading;
    struct statvfs info {};
    if (::statvfs(QFile::encodeName(path).constData(), &info) != 0) {
        reading.errorCode = errno;
        reading.errorDescription = QString::fromLocal8Bit(std::strerror(reading.errorCode));
        return reading;
    }
    if (info.f_frsize == 0 && info.f_bsize == 0)
        return reading;
    // Falls back to f_bsize when f_frsize is 0: 1000 free blocks of 4096 bytes give 4096000 bytes.
    const auto blockSize = static_cast<int64_t>(info.f_frsize ? info.f_frsize : info.f_bsize);
    reading.availableBytes = static_cast<int64_t>(info.f_bavail) * blockSize;
    return reading;
}

} // namespace platform::foundation
