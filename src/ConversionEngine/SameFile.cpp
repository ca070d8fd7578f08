#include "ConversionEngine/SameFile.h"

#include "ConversionEngine/CaseRule.h"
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

// The identity of the file `path` leads to, whose stat is `info`.
FileIdentity identityOf(const QString& path, const struct stat& info)
{
    const auto device = static_cast<quint64>(info.st_dev);
    if (givesInodePerSpelling(info.st_dev, path)) {
        const QString canonical = FileSystemCalls::current().canonicalPath(path);
        if (!canonical.isEmpty()) // else gone since its stat: only its number is left
            return { device, 0, canonical.toCaseFolded() };
    }
    return { device, static_cast<quint64>(info.st_ino), {} };
}

// Whether `first` and `second`, whose stats are `a` and `b`, lead to one
// file. Only two numbers of one drive that differ ask the drive's rule.
bool sameIdentity(
    const QString& first, const struct stat& a, const QString& second, const struct stat& b)
{
    if (sameInode(a, b))
        return true;
    return a.st_dev == b.st_dev && identityOf(first, a) == identityOf(second, b);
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

// One folder: under two mount points, or spelt two ways on a drive that
// ignores case.
bool sameFolder(const QString& first, const QString& second)
{
    if (first == second)
        return true;
    const auto a = statOf(first);
    const auto b = statOf(second);
    return a && b && sameIdentity(first, *a, second, *b);
}

bool sameResolvedEntry(const QString& a, const QString& b)
{
    const ResolvedEntry ea = resolve(a);
    const ResolvedEntry eb = resolve(b);
    if (!sameNameIgnoringCase(ea.name, eb.name) || !sameFolder(ea.folder, eb.folder))
        return false;
    if (ea.name == eb.name)
        return true;
    // Two spellings: one name where the folder ignores case. The rule is
    // learnt from whichever of the two is there, else from another name.
    auto rule = caseRuleOf(ea.folder, ea.name);
    if (!rule)
        rule = caseRuleOf(ea.folder, eb.name);
    if (!rule)
        rule = caseRuleOf(ea.folder);
    return rule && *rule != CaseRule::exact;
}

} // namespace

bool isSameEntry(const QString& first, const QString& second)
{
    const auto a = statOf(first);
    const auto b = statOf(second);
    if (a.has_value() != b.has_value())
        return false; // one is there and the other is not
    if (a && !sameIdentity(first, *a, second, *b))
        return false;
    // A file with one name, or one reached by two spellings of its name:
    // every route to it is that name.
    if (a && (a->st_nlink == 1 || !sameInode(*a, *b)))
        return true;
    // A file with several names (hard links), or two paths where nothing is
    // yet: the same only when they name the same entry of the same folder.
    return sameResolvedEntry(first, second);
}

bool isSameFile(const QString& first, const QString& second)
{
    const auto a = statOf(first);
    const auto b = statOf(second);
    if (a && b && sameIdentity(first, *a, second, *b))
        return true;
    FileSystemCalls& calls = FileSystemCalls::current();
    const QString firstCanonical = calls.canonicalPath(first);
    return !firstCanonical.isEmpty() && firstCanonical == calls.canonicalPath(second);
}

std::optional<FileIdentity> fileIdentity(const QString& path)
{
    const auto info = statOf(path);
    if (!info)
        return std::nullopt;
    return identityOf(path, *info);
}

} // namespace ConversionEngine
