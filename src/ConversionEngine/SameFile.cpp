#include "ConversionEngine/SameFile.h"

#include "platform/foundation/FileSystem.h"

#include <QDir>
#include <QFileInfo>

#include <optional>
#include <sys/stat.h>

namespace ConversionEngine
{

namespace
{

using platform::foundation::FileSystemCalls;

std::optional<struct stat> statOf(const QString& path)
{
    struct stat st {
    };
    if (FileSystemCalls::current().stat(path, st) != 0)
        return std::nullopt;
    return st;
}

bool sameInode(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// A directory entry with every symbolic link on the way resolved: its folder
// and its name.
struct ResolvedEntry {
    QString folder;
    QString name;
};

ResolvedEntry resolve(const QString& path)
{
    FileSystemCalls& calls = FileSystemCalls::current();
    const QFileInfo info(path);
    const QString canonical = calls.canonicalPath(path); // empty when it does not exist
    if (!canonical.isEmpty()) {
        const QFileInfo resolved(canonical);
        return { resolved.path(), resolved.fileName() };
    }
    const QString folder = calls.canonicalPath(info.absolutePath());
    return { folder.isEmpty() ? QDir::cleanPath(info.absolutePath()) : folder, info.fileName() };
}

bool sameResolvedEntry(const QString& a, const QString& b)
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
    return fa && fb && sameInode(*fa, *fb);
}

} // namespace

bool isSameEntry(const QString& first, const QString& second)
{
    const auto a = statOf(first);
    const auto b = statOf(second);
    if (a.has_value() != b.has_value())
        return false; // one is there and the other is not
    if (a && !sameInode(*a, *b))
        return false;
    if (a && a->st_nlink == 1)
        return true; // a file with one name: every route to it is that name
    // A file with several names (hard links), or two paths where nothing is
    // yet: the same only when they name the same entry of the same folder.
    return sameResolvedEntry(first, second);
}

bool isSameFile(const QString& first, const QString& second)
{
    const auto a = statOf(first);
    const auto b = statOf(second);
    if (a && b && sameInode(*a, *b))
        return true;
    FileSystemCalls& calls = FileSystemCalls::current();
    const QString firstCanonical = calls.canonicalPath(first);
    return !firstCanonical.isEmpty() && firstCanonical == calls.canonicalPath(second);
}

} // namespace ConversionEngine
