#include "platform/foundation/FileProbe.h"

#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>

namespace platform::foundation
{

namespace
{

std::atomic<const FileProbe*> substitute { nullptr };

bool statPath(const QString& path, struct stat& info)
{
    return !path.isEmpty() && ::stat(QFile::encodeName(path).constData(), &info) == 0;
}

bool accessible(const QString& path, int mode)
{
    return !path.isEmpty() && ::access(QFile::encodeName(path).constData(), mode) == 0;
}

} // namespace

FileProbe::~FileProbe() = default;

bool FileProbe::exists(const QString& path) const
{
    struct stat info {
    };
    return statPath(path, info);
}

bool FileProbe::isDirectory(const QString& path) const
{
    struct stat info {
    };
    return statPath(path, info) && S_ISDIR(info.st_mode);
}

bool FileProbe::isReadable(const QString& path) const
{
    return accessible(path, R_OK);
}

bool FileProbe::isWritable(const QString& path) const
{
    return accessible(path, W_OK);
}

const FileProbe& FileProbe::current()
{
    static const FileProbe defaultProbe;
    const FileProbe* probe = substitute.load(std::memory_order_acquire);
    return probe ? *probe : defaultProbe;
}

void FileProbe::setCurrentForTesting(const FileProbe* probe)
{
    substitute.store(probe, std::memory_order_release);
}

} // namespace platform::foundation
