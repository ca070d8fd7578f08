#include "ConversionEngine/SameFile.h"

#include "platform/foundation/FileSystem.h"

#include <sys/stat.h>

namespace ConversionEngine
{

bool isSameFile(const QString& first, const QString& second)
{
    platform::foundation::FileSystemCalls& calls = platform::foundation::FileSystemCalls::current();
    struct stat firstStatus {
    };
    struct stat secondStatus {
    };
    const bool firstExists = calls.stat(first, firstStatus) == 0;
    const bool secondExists = calls.stat(second, secondStatus) == 0;
    if (firstExists && secondExists && firstStatus.st_dev == secondStatus.st_dev
        && firstStatus.st_ino == secondStatus.st_ino)
        return true;
    const QString firstCanonical = calls.canonicalPath(first);
    return !firstCanonical.isEmpty() && firstCanonical == calls.canonicalPath(second);
}

} // namespace ConversionEngine
