#include "platform/foundation/FileProbe.h"

#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>

namespace platform::foundation
{

namespace
{
std::atomic<const FileProbe*> testProbe { nullptr };

QByteArray nativePath(const QString& path)
{
    return QFile::encodeName(path);
}
} // namespace

FileProbe::~FileProbe() = default;

bool FileProbe::exists(const QString& path) const
{
    struct stat info {
    };
    return !path.isEmpty() && ::stat(nativePath(path).constData(), &info) == 0;
}

bool FileProbe::isDirectory(const QString& path) const
{
    struct stat info {
    };
    return !path.isEmpty() && ::stat(nativePath(path).constData(), &info) == 0
        && S_ISDIR(info.st_mode);
}

bool FileProbe::isReadable(const QString& path) const
{
    return !path.isEmpty() && ::access(nativePath(path).constData(), R_OK) == 0;
}

bool FileProbe::isWritable(const QString& path) const
{
    return !path.isEmpty() && ::access(nativePath(path).constData(), W_OK) == 0;
}

const FileProbe& FileProbe::current()
{
    static const FileProbe fileSystem;
    const FileProbe* probe = testProbe.load(std::memory_order_acquire);
    return probe ? *probe : fileSystem;
}

void FileProbe::setCurrentForTesting(const FileProbe* probe)
{
    testProbe.store(probe, std::memory_order_release);
}

} // namespace platform::foundation
