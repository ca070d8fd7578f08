#include "ConversionEngine/SameFile.h"

#include <QFileInfo>

#include <sys/stat.h>

namespace ConversionEngine
{

bool isSameFile(const QString& first, const QString& second)
{
    struct stat firstStatus {
    };
    struct stat secondStatus {
    };
    const bool firstExists = ::stat(QFile::encodeName(first).constData(), &firstStatus) == 0;
    const bool secondExists = ::stat(QFile::encodeName(second).constData(), &secondStatus) == 0;
    if (firstExists && secondExists && firstStatus.st_dev == secondStatus.st_dev
        && firstStatus.st_ino == secondStatus.st_ino)
        return true;
    const QString firstCanonical = QFileInfo(first).canonicalFilePath();
    return !firstCanonical.isEmpty() && firstCanonical == QFileInfo(second).canonicalFilePath();
}

} // namespace ConversionEngine
