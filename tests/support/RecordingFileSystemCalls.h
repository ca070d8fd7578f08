#pragma once

#include "platform/foundation/FileSystem.h"

#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QStringList>
#include <QThread>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>

namespace testsupport
{

// The real system calls, each one recorded ("flushFile <name>", "rename
// <from> <to>", ...: file names only) with the thread that made it. A test
// can make one kind of call fail with an errno through `failing`, or any
// call it picks by its paths through `before` (which may also stop the
// process there), act after a call through `after`, refuse or grant access
// to a path through `access`, see a folder on another drive through
// `otherDevice`, and play another kind of drive through `driveType`,
// `mounts` and `caseBlindDrive`. Installed while it lives.
class RecordingFileSystemCalls : public platform::foundation::FileSystemCalls
{
public:
    RecordingFileSystemCalls()
        : scope_(*this)
    {
    }

    struct Call {
        QString text;
        QThread* thread = nullptr;
    };

    // errno values that calls of a kind ("renameNoReplace", "link", ...) return.
    std::map<QString, int> failing;
    // Called before each call that changes the disk ("rename", "unlink",
    // "chmod", "exchange", "writeNewFile", ...) with its kind and full
    // paths: an errno value makes the call fail with it, 0 lets it run.
    std::function<int(const QString& kind, const QStringList& paths)> before;
    // Called after such a call has run, with what it returned.
    std::function<void(const QString& kind, const QStringList& paths, int result)> after;
    // Folders whose stat reports another device.
    QStringList otherDevice;
    // What access() answers for a path (an errno value, or 0 to grant it),
    // whatever the system would.
    std::map<QString, int> accessAnswers;
    // The file system type statfs() reports (its f_type), whatever the
    // drive is.
    std::optional<long> driveType;
    // The mount table read instead of the system's.
    std::optional<QByteArray> mounts;
    // A folder that plays a drive mounted there which ignores case and
    // numbers each spelling of a path apart, as exFAT through FUSE does: a
    // look-up (stat, lstat, access, canonicalPath) of a name that a folder of
    // it holds in another spelling finds that entry, under an inode number
    // of that spelling's own, and everything in it is on a device of its
    // own. Only the looks play it; changes go to the real drive.
    QString caseBlindDrive;

    QStringList texts() const
    {
        QMutexLocker lock(&mutex_);
        QStringList all;
        for (const Call& call : calls_)
            all << call.text;
        return all;
    }
    std::vector<Call> calls() const
    {
        QMutexLocker lock(&mutex_);
        return calls_;
    }
    void clear()
    {
        QMutexLocker lock(&mutex_);
        calls_.clear();
        stats_.clear();
    }

    int renameNoReplace(const QString& from, const QString& to) override
    {
        return run("renameNoReplace", { from, to },
            [&] { return FileSystemCalls::renameNoReplace(from, to); });
    }
    int rename(const QString& from, const QString& to) override
    {
        return run("rename", { from, to }, [&] { return FileSystemCalls::rename(from, to); });
    }
    int link(const QString& from, const QString& to) override
    {
        return run("link", { from, to }, [&] { return FileSystemCalls::link(from, to); });
    }
    int unlink(const QString& path) override
    {
        return run("unlink", { path }, [&] { return FileSystemCalls::unlink(path); });
    }
    int exchange(const QString& a, const QString& b) override
    {
        return run("exchange", { a, b }, [&] { return FileSystemCalls::exchange(a, b); });
    }
    int chmod(const QString& path, mode_t mode) override
    {
        return run("chmod", { path }, [&] { return FileSystemCalls::chmod(path, mode); });
    }
    int writeNewFile(const QString& path, const QByteArray& data) override
    {
        return run(
            "writeNewFile", { path }, [&] { return FileSystemCalls::writeNewFile(path, data); });
    }
    // The looks at the disk ("stat <name>", "lstat <name>", "statx <name>", "access <name>",
    // "canonicalPath <name>", "statfs <name>", "mountTable", with their
    // threads), kept apart from the other calls: many steps look at the
    // disk, few change it.
    std::vector<Call> stats() const
    {
        QMutexLocker lock(&mutex_);
        return stats_;
    }

    int stat(const QString& path, struct stat& info) override
    {
        look("stat", path);
        const QString stored = storedPath(path);
        const int result = FileSystemCalls::stat(stored, info);
        if (result == 0 && otherDevice.contains(path))
            info.st_dev += 1;
        if (result == 0)
            playCaseBlindDrive(path, stored, QFileInfo(stored).canonicalFilePath(), info);
        return result;
    }
    int lstat(const QString& path, struct stat& info) override
    {
        look("lstat", path);
        const QString stored = storedPath(path);
        const int result = FileSystemCalls::lstat(stored, info);
        if (result == 0) {
            const QFileInfo entry(stored);
            playCaseBlindDrive(path, stored,
                QFileInfo(entry.absolutePath()).canonicalFilePath() + QLatin1Char('/')
                    + entry.fileName(),
                info);
        }
        return result;
    }
    int statx(const QString& path, struct statx& info) override
    {
        look("statx", path);
        return FileSystemCalls::statx(path, info);
    }
    int access(const QString& path, int mode) override
    {
        look("access", path);
        if (const auto answer = accessAnswers.find(path); answer != accessAnswers.end())
            return answer->second;
        return FileSystemCalls::access(storedPath(path), mode);
    }
    int entryNames(const QString& path, QStringList& names) override
    {
        look("entryNames", path);
        return FileSystemCalls::entryNames(path, names);
    }
    int statfs(const QString& path, struct statfs& info) override
    {
        look("statfs", path);
        const int result = FileSystemCalls::statfs(path, info);
        if (result == 0 && driveType)
            info.f_type = *driveType;
        return result;
    }
    QByteArray mountTable() override
    {
        look("mountTable", QString());
        return mounts ? *mounts : FileSystemCalls::mountTable();
    }
    QString canonicalPath(const QString& path) override
    {
        look("canonicalPath", path);
        const QString stored = storedPath(path);
        const QString canonical = FileSystemCalls::canonicalPath(stored);
        if (stored == path || canonical.isEmpty())
            return canonical;
        // Links resolved, the spelling kept: realpath on such a drive.
        return QFileInfo(canonical).path() + QLatin1Char('/') + QFileInfo(path).fileName();
    }
    int flushFile(const QString& path) override
    {
        return run("flushFile", { path }, [&] { return FileSystemCalls::flushFile(path); });
    }
    int flushFolder(const QString& path) override
    {
        return run("flushFolder", { path }, [&] { return FileSystemCalls::flushFolder(path); });
    }
    int flushData(int fd) override
    {
        return run("flushData", {}, [&] { return FileSystemCalls::flushData(fd); });
    }

private:
    // Whether the canonical path `canonical` is on the case-blind drive.
    bool onCaseBlindDrive(const QString& canonical) const
    {
        if (caseBlindDrive.isEmpty() || canonical.isEmpty())
            return false;
        const QString root = QFileInfo(caseBlindDrive).canonicalFilePath();
        return canonical == root || canonical.startsWith(root + QLatin1Char('/'));
    }
    // The path of the entry that a look-up of `path` finds: each folder on
    // the way, and then the name, spelt as stored on the case-blind drive.
    QString storedPath(const QString& path) const
    {
        if (caseBlindDrive.isEmpty())
            return path;
        const QFileInfo info(path);
        const QString name = info.fileName();
        const QString given = info.absolutePath();
        if (name.isEmpty() || given == path)
            return path;
        const QString folder = storedPath(given);
        const QString joined
            = folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
        const QString asGiven = folder == given ? path : joined;
        const QFileInfo entry(joined);
        if (!onCaseBlindDrive(QFileInfo(folder).canonicalFilePath()) || entry.exists()
            || entry.isSymLink())
            return asGiven;
        const QStringList names = QDir(folder).entryList(
            QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        for (const QString& stored : names)
            if (QString::compare(stored, name, Qt::CaseInsensitive) == 0)
                return QDir(folder).filePath(stored);
        return asGiven;
    }
    // The drive's own device, and another spelling's own inode number.
    void playCaseBlindDrive(const QString& path, const QString& stored, const QString& canonical,
        struct stat& info) const
    {
        if (!onCaseBlindDrive(canonical))
            return;
        info.st_dev ^= 0x5a5a;
        if (stored != path) {
            const QString spelling = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
            info.st_ino ^= (static_cast<ino_t>(qHash(spelling, 0)) << 32) | 1;
        }
    }

    void look(const char* kind, const QString& path)
    {
        QMutexLocker lock(&mutex_);
        QString text = QString::fromLatin1(kind);
        if (!path.isEmpty())
            text += QLatin1Char(' ') + QFileInfo(path).fileName();
        stats_.push_back({ text, QThread::currentThread() });
    }

    template <typename Real> int run(const char* kind, const QStringList& paths, Real real)
    {
        QString text = QString::fromLatin1(kind);
        for (const QString& path : paths)
            text += QLatin1Char(' ') + QFileInfo(path).fileName();
        {
            QMutexLocker lock(&mutex_);
            calls_.push_back({ text, QThread::currentThread() });
        }
        if (const auto found = failing.find(QString::fromLatin1(kind)); found != failing.end())
            return found->second;
        if (before) {
            if (const int refused = before(QString::fromLatin1(kind), paths))
                return refused;
        }
        const int result = real();
        if (after)
            after(QString::fromLatin1(kind), paths, result);
        return result;
    }

    mutable QMutex mutex_;
    std::vector<Call> calls_;
    std::vector<Call> stats_;
    platform::foundation::ScopedFileSystemCalls scope_;
};

} // namespace testsupport
