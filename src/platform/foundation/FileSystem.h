#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/vfs.h>

namespace platform::foundation
{

// The system calls through which every part of the program touches the
// disk, behind one table: tests put a double in its place to record the
// order of flushes and renames and the threads they run on, to make a step
// fail, to refuse access as a read-only folder would (the tests run as root,
// whom access() grants everything), or to play another kind of drive.
// Each returns 0 or the errno value; a path that holds a NUL is refused with
// EINVAL before it reaches the system.
class FileSystemCalls
{
public:
    virtual ~FileSystemCalls() = default;

    virtual int renameNoReplace(const QString& from, const QString& to);
    virtual int rename(const QString& from, const QString& to);
    virtual int link(const QString& from, const QString& to);
    virtual int unlink(const QString& path);
    // Swaps the two names in one step (renameat2 with RENAME_EXCHANGE).
    virtual int exchange(const QString& a, const QString& b);
    virtual int chmod(const QString& path, mode_t mode);
    // Creates `path` only where nothing stands (O_EXCL: no one's file is
    // ever opened), writes `data` into it and closes it; a file it created
    // but could not write whole is removed again.
    virtual int writeNewFile(const QString& path, const QByteArray& data);
    // lstat: the entry itself, a dangling link included.
    virtual int lstat(const QString& path, struct stat& info);
    // statx of the entry itself (a link is not followed), with its birth
    // time where the drive keeps one.
    virtual int statx(const QString& path, struct statx& info);
    virtual int stat(const QString& path, struct stat& info);
    // access(2): 0 when `mode` (R_OK, W_OK, ...) is granted.
    virtual int access(const QString& path, int mode);
    // statfs(2): the file system that holds `path`.
    virtual int statfs(const QString& path, struct statfs& info);
    // /proc/self/mountinfo; empty when it cannot be read.
    virtual QByteArray mountTable();
    // The path with every symbolic link and "."/".." resolved (realpath);
    // empty when nothing is there.
    virtual QString canonicalPath(const QString& path);
    // The names the folder `path` lists (readdir, without "." and ".."), in
    // the spelling the drive stores.
    virtual int entryNames(const QString& path, QStringList& names);
    // Makes the data of the file `path` durable.
    virtual int flushFile(const QString& path);
    // Makes the names in the folder `path` durable.
    virtual int flushFolder(const QString& path);
    // fdatasync of an open file (the recovery journal's appends).
    virtual int flushData(int fd);

    // The table in use: the real system unless a test has installed its own.
    static FileSystemCalls& current();
};

// Installs `calls` for as long as it lives (tests only; one at a time).
class ScopedFileSystemCalls
{
public:
    explicit ScopedFileSystemCalls(FileSystemCalls& calls);
    ~ScopedFileSystemCalls();
    ScopedFileSystemCalls(const ScopedFileSystemCalls&) = delete;
    ScopedFileSystemCalls& operator=(const ScopedFileSystemCalls&) = delete;

private:
    FileSystemCalls* previous_;
};

// Which folder a path is in, as the drive knows it: the same name on
// another device (a drive not mounted, or another one mounted there) is
// another folder.
struct FolderIdentity {
    quint64 device = 0;
    quint64 inode = 0;
    bool operator==(const FolderIdentity&) const = default;
};

// Which file a directory entry is: the number its drive gives it, and the
// times that tell that number's file from another one given it later. A
// file keeps all of them through renames and under each of its hard links.
// A copy of it (cp -r, a restore) is another file, but may be given the
// number its original freed, as ext4 does; FAT, exFAT and some FUSE drives
// number their files anew at each mount: the times tell those apart.
struct FileIdentity {
    quint64 device = 0;
    quint64 inode = 0;
    // When the file was made, where the drive tells (ext4, btrfs, XFS):
    // nanoseconds since the epoch.
    std::optional<qint64> born;
    // When its content was last written, in nanoseconds since the epoch: what
    // tells a copy where the drive does not tell when a file was made.
    qint64 modified = 0;
};

// Whether `a` and `b` are one file: one number on one drive, made at one
// moment where the drive tells that for both, else last written at one
// moment (a touch then makes a file unknown, never another one).
bool isSameFile(const FileIdentity& a, const FileIdentity& b);

// The file operations every path of the program shares.
namespace FileSystem
{

// The bytes the system is given for `path`: the whole path, or none when it
// holds a NUL. No Linux path can; a call would stop at it and act on the
// file named by what comes before.
std::optional<QByteArray> systemPath(const QString& path);

// Whether the no-replace rename failed only because the file system has no
// such rename (FUSE, some network shares answer with any of these).
bool renameUnsupported(int error);
// Whether link() failed only because the file system has no hard links
// (FAT, exFAT, FUSE: EPERM, ENOSYS and friends).
bool linkUnsupported(int error);

// Renames `from` to `to` without ever replacing what stands at `to` (EEXIST
// then): the no-replace rename; where the drive lacks it, a hard link and
// the old name's removal; where it lacks links too, a look and a rename.
// Returns 0 or the errno value.
int moveNoReplace(const QString& from, const QString& to);

// Whether a directory entry of any kind is at `path`.
bool exists(const QString& path);
// The size of the file `path` leads to.
std::optional<qint64> sizeOf(const QString& path);
// The identity of the entry at `path` itself (a link is not followed); none
// when nothing can be read there.
std::optional<FileIdentity> identityOf(const QString& path);
// The identity of the folder that holds `path`; none when it cannot be read.
std::optional<FolderIdentity> folderOf(const QString& path);

// fsync of the file (its data before its name is published) and of the
// folder that holds `path` (the names after renames). A drive that cannot
// sync (EINVAL, EROFS) has nothing pending and counts as done.
int flushFile(const QString& path);
int flushFolderOf(const QString& path);

} // namespace FileSystem

} // namespace platform::foundation
