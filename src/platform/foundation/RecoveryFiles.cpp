#include "platform/foundation/RecoveryFiles.h"

#include "platform/foundation/Console.h"
#include "platform/foundation/FileSystem.h"

#include <QDir>
#include <QRegularExpression>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace platform::foundation::RecoveryFiles
{

// The patterns are never destroyed: the recovery thread is not joined and may
// still ask at exit.
bool isConvertingName(const QString& fileName)
{
    static const auto* const re
        = new QRegularExpression(QStringLiteral("^\\..*_converting_[0-9A-F]{8}(\\..+)?$"));
    return re->match(fileName).hasMatch();
}

bool isBackupName(const QString& fileName)
{
    static const auto* const re
        = new QRegularExpression(QStringLiteral("^\\..*_backup_[0-9A-F]{8}(\\..+)?$"));
    return re->match(fileName).hasMatch();
}

bool isPartName(const QString& fileName)
{
    static const auto* const re
        = new QRegularExpression(QStringLiteral("^\\..+\\.[A-Za-z0-9]{6}\\.part$"));
    return re->match(fileName).hasMatch();
}

bool isPlainAbsolute(const QString& path)
{
    return !path.isEmpty() && QDir::isAbsolutePath(path) && QDir::cleanPath(path) == path
        && path != QStringLiteral("/") && !path.contains(QChar(0));
}

bool isOtherThanFile(const QString& path)
{
    struct stat info {
    };
    return FileSystemCalls::current().lstat(path, info) == 0 && !S_ISREG(info.st_mode);
}

bool removeIfPresent(const QString& path)
{
    const int error = FileSystemCalls::current().unlink(path);
    if (error == 0 || error == ENOENT)
        return true;
    Console::line(QStringLiteral("⚠️ Could not remove %1: %2")
                      .arg(path, QString::fromLocal8Bit(std::strerror(error))));
    return false;
}

} // namespace platform::foundation::RecoveryFiles
