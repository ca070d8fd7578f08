#include "Quorvane/core/FileNames.h"

#include "platform/foundation/FileSystem.h"
#include "platform/foundation/RecoveryFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUuid>

#include <sys/stat.h>

#include <optional>

namespace Quorvane::FileNames
{

namespace
{

QString hiddenSibling(const QString& inputPath, const QString& infix, const QString& extension)
{
    const QFileInfo input(inputPath);
    QString name = QStringLiteral(".") + baseName(input.fileName()) + infix + uuidPrefix();
    if (!extension.isEmpty())
        name += QStringLiteral(".") + extension;
    return join(input.path(), name);
}

std::optional<struct stat> statOf(const QString& path)
{
    struct stat st {
    };
    if (platform::foundation::FileSystemCalls::current().stat(path, st) != 0)
        return std::nullopt;
    return st;
}

// A directory entry with every symbolic link on the way resolved: its folder
// and its name.
struct ResolvedEntry {
    QString folder;
    QString name;
};

ResolvedEntry resolve(const QString& path)
{
    platform::foundation::FileSystemCalls& calls = platform::foundation::FileSystemCalls::current();
    const QFileInfo info(path);
    const QString canonical = calls.canonicalPath(path); // empty when it does not exist
    if (!canonical.isEmpty()) {
        const QFileInfo resolved(canonical);
        return { resolved.path(), resolved.fileName() };
    }
    const QString folder = calls.canonicalPath(info.absolutePath());
    return { folder.isEmpty() ? QDir::cleanPath(info.absolutePath()) : folder, info.fileName() };
}

bool sameEntry(const QString& a, const QString& b)
{
    const ResolvedEntry ea = resolve(a);
    const ResolvedEntry eb = resolve(b);
    if (ea.name != eb.name)
        return false;
    if (ea.folder == eb.folder)
        return true;
    // The same folder under two mount points.
    const auto fa = statOf(ea.folder);
    const auto fb = statOf(eb.folder);
    return fa && fb && fa->st_dev == fb->st_dev && fa->st_ino == fb->st_ino;
}

} // namespace

QString pathExtension(const QString& fileName)
{
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0 || dot == fileName.size() - 1)
        return {};
    return fileName.mid(dot + 1);
}

QString baseName(const QString& fileName)
{
    const QString extension = pathExtension(fileName);
    if (extension.isEmpty())
        return fileName;
    return fileName.left(fileName.size() - extension.size() - 1);
}

QString uuidPrefix()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().left(8);
}

QString join(const QString& folder, const QString& name)
{
    if (folder.endsWith(QLatin1Char('/')))
        return folder + name;
    return folder + QLatin1Char('/') + name;
}

QString temporaryPath(const QString& inputPath, const QString& extension)
{
    return hiddenSibling(inputPath, QStringLiteral("_converting_"), extension);
}

QString backupPath(const QString& inputPath)
{
    return hiddenSibling(
        inputPath, QStringLiteral("_backup_"), pathExtension(QFileInfo(inputPath).fileName()));
}

bool isTemporaryName(const QString& fileName)
{
    return platform::foundation::RecoveryFiles::isConvertingName(fileName);
}

bool isBackupName(const QString& fileName)
{
    return platform::foundation::RecoveryFiles::isBackupName(fileName);
}

bool isSameFile(const QString& a, const QString& b)
{
    const auto sa = statOf(a);
    const auto sb = statOf(b);
    if (sa.has_value() != sb.has_value())
        return false; // one is there and the other is not
    if (sa && (sa->st_dev != sb->st_dev || sa->st_ino != sb->st_ino))
        return false;
    if (sa && sa->st_nlink == 1)
        return true; // a file with one name: every route to it is that name
    // A file with several names (hard links), or two paths where nothing is
    // yet: the same only when they name the same entry of the same folder.
    return sameEntry(a, b);
}

} // namespace Quorvane::FileNames
