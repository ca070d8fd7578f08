/*
 * Wraps the POSIX file calls the program makes in FileSystemCalls, each returning 0 or an errno.
 * Another FileSystemCalls object can be installed process-wide through ScopedFileSystemCalls. Each
 * path goes through FileSystem::systemPath first, so a path holding NUL fails with EINVAL before
 * any call. The FileSystem functions build on FileSystemCalls::current(). moveNoReplace tries a
 * no-replace rename, then link plus unlink, then a check followed by a plain rename. The identity
 * helpers read device, inode and times to tell whether a path still names the same file.
 */
#include "platform/foundation/FileSystem.h"

#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/vfs.h>
#include <unistd.h>
#include <vector>

namespace platform::foundation
{

namespace
{

int result(int returned)
{
    // errno is read at once, before another call can change it.
    return returned == 0 ? 0 : errno;
}

// Runs `call` with the system's bytes of each path; EINVAL for a path that
// holds a NUL, without a call.
template <typename Call> int withPaths(std::initializer_list<QString> paths, Call call)
{
    // Encoded in order, so the call sees them as p[0], p[1].
    std::vector<QByteArray> bytes;
    for (const QString& path : paths) {
        auto encoded = FileSystem::systemPath(path);
        if (!encoded)
            return EINVAL;
        bytes.push_back(std::move(*encoded));
    }
    return result(call(bytes));
}

int flush(const QString& path, int flags)
{
    const auto encoded = FileSystem::systemPath(path);
    if (!encoded)
        return EINVAL;
    const int fd = ::open(encoded->constData(), O_RDONLY | O_CLOEXEC | flags);
    if (fd < 0)
        return errno;
    int error = 0;
    // EINVAL and EROFS from fsync are not reported: the file cannot be synced there, and open
    // already proved the path.
    if (::fsync(fd) != 0 && errno != EINVAL && errno != EROFS)
        error = errno;
    ::close(fd);
    return error;
}

// Set by ScopedFileSystemCalls; null means the real calls.
std::atomic<FileSystemCalls*> installed { nullptr };

} // namespace

int FileSystemCalls::renameNoReplace(const QString& from, const QString& to)
{
    return withPaths({ from, to }, [](const auto& p) {
        // Fails with EEXIST when `to` exists; a file system without the flag answers with an error
        // that renameUnsupported accepts.
        return ::renameat2(
            AT_FDCWD, p[0].constData(), AT_FDCWD, p[1].constData(), RENAME_NOREPLACE);
    });
}

int FileSystemCalls::rename(const QString& from, const QString& to)
{
    // std::rename replaces an existing `to`, so only moveNoReplace's last fallback uses it, after
    // checking.
    return withPaths({ from, to },
        [](const auto& p) { return std::rename(p[0].constData(), p[1].constData()); });
}

int FileSystemCalls::link(const QString& from, const QString& to)
{
    return withPaths(
        { from, to }, [](const auto& p) { return ::link(p[0].constData(), p[1].constData()); });
}

int FileSystemCalls::unlink(const QString& path)
{
    return withPaths({ path }, [](const auto& p) { return ::unlink(p[0].constData()); });
}

int FileSystemCalls::exchange(const QString& a, const QString& b)
{
    return withPaths({ a, b }, [](const auto& p) {
        // RENAME_EXCHANGE swaps the two names atomically; both must exist.
        return ::renameat2(AT_FDCWD, p[0].constData(), AT_FDCWD, p[1].constData(), RENAME_EXCHANGE);
    });
}

int FileSystemCalls::chmod(const QString& path, mode_t mode)
{
    return withPaths({ path }, [&](const auto& p) { return ::chmod(p[0].constData(), mode); });
}

int FileSystemCalls::writeNewFile(const QString& path, const QByteArray& data)
{
    const auto encoded = FileSystem::systemPath(path);
    if (!encoded)
        return EINVAL;
    // O_EXCL fails with EEXIST when the file is already there; 0600 leaves it to its owner (before
    // umask).
    const int fd = ::open(encoded->constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return errno;
    int error = 0;
    const char* next = data.constData();
    size_t left = static_cast<size_t>(data.size());
    // write may store fewer bytes than asked, so it loops; EINTR retries the same bytes.
    while (left > 0 && error == 0) {
        const ssize_t written = ::write(fd, next, left);
        if (written < 0) {
            if (errno != EINTR)
                error = errno;
            continue;
        }
        next += written;
        left -= static_cast<size_t>(written);
    }
    // close can report a write error the file system deferred, so it counts unless an earlier
    // error is kept.
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error != 0)
        ::unlink(encoded->constData()); // created here: nothing half-written stays
    return error;
}

int FileSystemCalls::lstat(const QString& path, struct stat& info)
{
    return withPaths({ path }, [&](const auto& p) { return ::lstat(p[0].constData(), &info); });
}

int FileSystemCalls::statx(const QString& path, struct statx& info)
{
    return withPaths({ path }, [&](const auto& p) {
        // AT_SYMLINK_NOFOLLOW identifies a symbolic link itself, not its target.
        return ::statx(AT_FDCWD, p[0].constData(), AT_SYMLINK_NOFOLLOW,
            STATX_BASIC_STATS | STATX_BTIME, &info);
    });
}

int FileSystemCalls::stat(const QString& path, struct stat& info)
{
    return withPaths({ path }, [&](const auto& p) { return ::stat(p[0].constData(), &info); });
}

int FileSystemCalls::access(const QString& path, int mode)
{
    return withPaths({ path }, [&](const auto& p) { return ::access(p[0].constData(), mode); });
}

int FileSystemCalls::statfs(const QString& path, struct statfs& info)
{
    return withPaths({ path }, [&](const auto& p) { return ::statfs(p[0].constData(), &info); });
}

QByteArray FileSystemCalls::mountTable()
{
    QFile table(QStringLiteral("/proc/self/mountinfo"));
    if (!table.open(QIODevice::ReadOnly))
        return {};
    return table.readAll();
}

QString FileSystemCalls::canonicalPath(const QString& path)
{
    // Empty for a path holding NUL, as for a path that does not resolve.
    if (!FileSystem::systemPath(path))
        return {};
    return QFileInfo(path).canonicalFilePath();
}

int FileSystemCalls::entryNames(const QString& path, QStringList& names)
{
    const auto encoded = FileSystem::systemPath(path);
    if (!encoded)
        return EINVAL;
    DIR* folder = ::opendir(encoded->constData());
    if (!folder)
        return errno;
    names.clear();
    int error = 0;
    for (;;) {
        errno = 0; // readdir's end and its failure differ only by errno
        const dirent* entry = ::readdir(folder);
        if (!entry) {
            error = errno;
            break;
        }
        const QByteArray name(entry->d_name);
        // Skips the folder's own and parent entries.
        if (name != "." && name != "..")
            names << QFile::decodeName(name);
    }
    ::closedir(folder);
    return error;
}

int FileSystemCalls::flushFile(const QString& path)
{
    return flush(path, 0);
}

int FileSystemCalls::flushFolder(const QString& path)
{
    return flush(path, O_DIRECTORY);
}

int FileSystemCalls::flushData(int fd)
{
    return result(::fdatasync(fd));
}

FileSystemCalls& FileSystemCalls::current()
{
    // Never destroyed: the file thread and the launch's recovery may still
    // run a step while exit() destroys statics.
    static FileSystemCalls* const system = new FileSystemCalls;
    FileSystemCalls* calls = installed.load(std::memory_order_acquire);
    return calls ? *calls : *system;
}

// Remembers what was installed before, so nested scopes restore in reverse order; `calls` must
// outlive the scope.
ScopedFileSystemCalls::ScopedFileSystemCalls(FileSystemCalls& calls)
    : previous_(installed.exchange(&calls))
{
}

ScopedFileSystemCalls::~ScopedFileSystemCalls()
{
    installed.store(previous_);
}

bool isSameFile(const FileIdentity& a, const FileIdentity& b)
{
    // Device and inode must match; then birth time decides when both have one, else modification
    // time, so a new file reusing an inode number is told apart.
    if (a.device != b.device || a.inode != b.inode)
        return false;
    if (a.born && b.born)
        return *a.born == *b.born;
    return a.modified == b.modified;
}

namespace FileSystem
{

std::optional<QByteArray> systemPath(const QString& path)
{
    // The C calls would end the path at the first NUL.
    if (path.contains(QChar(0)))
        return std::nullopt;
    return QFile::encodeName(path);
}

bool renameUnsupported(int error)
{
    // Errors meaning the file system refuses this way of moving rather than that the move failed;
    // moveNoReplace tries the next way on these.
    return error == EINVAL || error == ENOSYS || error == ENOTSUP || error == EOPNOTSUPP
        || error == EPERM;
}

bool linkUnsupported(int error)
{
    // EMLINK means the file has too many links, so linking is also given up.
    return renameUnsupported(error) || error == EMLINK;
}

int moveNoReplace(const QString& from, const QString& to)
{
    FileSystemCalls& calls = FileSystemCalls::current();
    int error = calls.renameNoReplace(from, to);
    if (error == 0 || !renameUnsupported(error))
        return error;

    // A hard link cannot replace either: link under the new name, then drop
    // the old one.
    error = calls.link(from, to);
    if (error == 0) {
        error = calls.unlink(from);
        // If the old name stays, the new link is removed so the file keeps one name; the unlink
        // error is returned.
        if (error != 0)
            calls.unlink(to);
        return error;
    }
    if (!linkUnsupported(error))
        return error;

    // Neither (FAT, exFAT, FUSE drives): look, then rename. Only this
    // program writes these hidden names, so the gap between is harmless.
    struct stat info {
    };
    // lstat, so even a dangling symbolic link at `to` counts as taken.
    if (calls.lstat(to, info) == 0)
        return EEXIST;
    return calls.rename(from, to);
}

bool exists(const QString& path)
{
    struct stat info {
    };
    // lstat: a symbolic link exists even when its target does not.
    return FileSystemCalls::current().lstat(path, info) == 0;
}

std::optional<qint64> sizeOf(const QString& path)
{
    struct stat info {
    };
    // stat follows links: the size is the target's.
    if (FileSystemCalls::current().stat(path, info) != 0)
        return std::nullopt;
    return static_cast<qint64>(info.st_size);
}

std::optional<FileIdentity> identityOf(const QString& path)
{
    struct statx info {
    };
    // Without an inode there is no identity.
    if (FileSystemCalls::current().statx(path, info) != 0 || !(info.stx_mask & STATX_INO))
        return std::nullopt;
    const auto nanoseconds = [](const struct statx_timestamp& time) {
        // One 64-bit count: 2 s and 5 ns give 2000000005.
        return qint64(time.tv_sec) * 1000000000 + time.tv_nsec;
    };
    FileIdentity identity;
    identity.device = makedev(info.stx_dev_major, info.stx_dev_minor);
    identity.inode = info.stx_ino;
    if (info.stx_mask & STATX_BTIME)
        identity.born = nanoseconds(info.stx_btime);
    identity.modified = nanoseconds(info.stx_mtime);
    return identity;
}

std::optional<FolderIdentity> folderOf(const QString& path)
{
    struct stat info {
    };
    // Examines the folder holding `path`, following links; anything but a folder gives nothing.
    if (FileSystemCalls::current().stat(QFileInfo(path).path(), info) != 0
        || !S_ISDIR(info.st_mode))
        return std::nullopt;
    return FolderIdentity { static_cast<quint64>(info.st_dev), static_cast<quint64>(info.st_ino) };
}

int flushFile(const QString& path)
{
    return FileSystemCalls::current().flushFile(path);
}

int flushFolderOf(const QString& path)
{
    // Syncs the folder holding `path`, so a new or renamed entry in it reaches the disk.
    return FileSystemCalls::current().flushFolder(QFileInfo(path).path());
}

} // namespace FileSystem

} // namespace platform::foundation
