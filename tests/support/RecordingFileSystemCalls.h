#pragma once

#include "platform/foundation/FileSystem.h"

#include <QFileInfo>
#include <QMutex>
#include <QStringList>
#include <QThread>

#include <functional>
#include <map>

namespace testsupport
{

// The real system calls, each one recorded ("flushFile <name>", "rename
// <from> <to>", ...: file names only) with the thread that made it. A test
// can make one kind of call fail with an errno through `failing`, and see
// a folder on another drive through `otherDevice`. Installed while it lives.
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
    // Folders whose stat reports another device.
    QStringList otherDevice;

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
    // The looks at the disk ("stat <name>", "lstat <name>", "access <name>",
    // "canonicalPath <name>", with their threads), kept apart from the other
    // calls: many steps look at the disk, few change it.
    std::vector<Call> stats() const
    {
        QMutexLocker lock(&mutex_);
        return stats_;
    }

    int stat(const QString& path, struct stat& info) override
    {
        look("stat", path);
        const int result = FileSystemCalls::stat(path, info);
        if (result == 0 && otherDevice.contains(path))
            info.st_dev += 1;
        return result;
    }
    int lstat(const QString& path, struct stat& info) override
    {
        look("lstat", path);
        return FileSystemCalls::lstat(path, info);
    }
    int access(const QString& path, int mode) override
    {
        look("access", path);
        return FileSystemCalls::access(path, mode);
    }
    QString canonicalPath(const QString& path) override
    {
        look("canonicalPath", path);
        return FileSystemCalls::canonicalPath(path);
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
    void look(const char* kind, const QString& path)
    {
        QMutexLocker lock(&mutex_);
        stats_.push_back(
            { QString::fromLatin1(kind) + QLatin1Char(' ') + QFileInfo(path).fileName(),
                QThread::currentThread() });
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
        return real();
    }

    mutable QMutex mutex_;
    std::vector<Call> calls_;
    std::vector<Call> stats_;
    platform::foundation::ScopedFileSystemCalls scope_;
};

} // namespace testsupport
