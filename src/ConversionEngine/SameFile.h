#pragma once

#include <QHashFunctions>
#include <QString>

#include <optional>

namespace ConversionEngine
{

// Two questions about two paths, seen through symbolic links (of the file
// or of a folder on the way), "." and "..", bind mounts, and the letter case
// of names where the folder ignores it (CaseRule.h): there two names that
// differ only in case are one, whatever inode numbers the driver gives.

// Whether the two paths name one directory entry: writing one replaces what
// the other names. Two hard links are two names, so they are not one entry;
// two paths where nothing is yet are one entry when they would be.
bool isSameEntry(const QString& first, const QString& second);

// Whether the two paths lead to the same data: one existing file under any
// of its names, hard links included. Writing to one could touch what the
// other holds. A path where nothing is names no file.
bool isSameFile(const QString& first, const QString& second);

// What tells the file a path leads to from every other file: two paths that
// lead to one file have equal identities, so a long list is compared with
// one path by a look at each (with a CaseRuleMemory living, which learns
// each drive's rule once).
struct FileIdentity {
    quint64 device = 0;
    quint64 inode = 0;
    // On a drive that gives each spelling of a name its own inode number:
    // the path with symbolic links resolved and its case folded, in place of
    // the inode number.
    QString foldedPath;
    bool operator==(const FileIdentity&) const = default;
    friend size_t qHash(const FileIdentity& identity, size_t seed = 0)
    {
        return qHashMulti(seed, identity.device, identity.inode, identity.foldedPath);
    }
};
// None where nothing is.
std::optional<FileIdentity> fileIdentity(const QString& path);

} // namespace ConversionEngine
