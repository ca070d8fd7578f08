#include "platform/foundation/RecoveryJournal.h"

#include "platform/foundation/Console.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <optional>
#include <vector>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::foundation
{

namespace
{

constexpr char kJournalSuffix[] = ".journal";
// A journal file with nothing in it may belong to a process that has just
// made it and is about to lock it: only an older one is an orphan.
constexpr qint64 kEmptyJournalGraceSeconds = 60;

QString errnoText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

bool entryExists(const QString& path)
{
    struct stat info {
    };
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0;
}

std::optional<qint64> sizeOf(const QString& path)
{
    struct stat info {
    };
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return std::nullopt;
    return static_cast<qint64>(info.st_size);
}

// The folder of `path` is there: its drive is mounted.
bool folderReachable(const QString& path)
{
    struct stat info {
    };
    return ::stat(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), &info) == 0
        && S_ISDIR(info.st_mode);
}

// Renames without ever replacing what stands at `to`.
bool moveNoReplace(const QString& from, const QString& to)
{
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE)
        == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
        return false;
    // A file system without that rename: nothing else runs on these hidden
    // names at launch, so looking first is enough.
    if (entryExists(to)) {
        errno = EEXIST;
        return false;
    }
    return ::rename(source.constData(), target.constData()) == 0;
}

// Deletes `path` if it is there; false when it is there and stays.
bool removeIfPresent(const QString& path)
{
    if (::unlink(QFile::encodeName(path).constData()) == 0 || errno == ENOENT)
        return true;
    Console::line(QStringLiteral("⚠️ Could not remove %1: %2").arg(path, errnoText(errno)));
    return false;
}

QJsonObject toJson(const JournaledReplacement& r)
{
    return { { QStringLiteral("source"), r.source }, { QStringLiteral("converted"), r.converted },
        { QStringLiteral("backup"), r.backup }, { QStringLiteral("sourceSize"), r.sourceSize },
        { QStringLiteral("convertedSize"), r.convertedSize } };
}

JournaledReplacement replacementFromJson(const QJsonObject& o)
{
    return { o.value(QStringLiteral("source")).toString(),
        o.value(QStringLiteral("converted")).toString(),
        o.value(QStringLiteral("backup")).toString(),
        o.value(QStringLiteral("sourceSize")).toInteger(-1),
        o.value(QStringLiteral("convertedSize")).toInteger(-1) };
}

} // namespace

RecoveryJournal::RecoveryJournal(QString folder)
    : folder_(std::move(folder))
{
}

RecoveryJournal::~RecoveryJournal()
{
    QMutexLocker lock(&mutex_);
    if (fd_ < 0)
        return;
    // Entries still in flight stay on disk for the next launch.
    if (live_.empty())
        closeAndDelete();
    else
        ::close(fd_);
}

RecoveryJournal& RecoveryJournal::shared()
{
    // Never destroyed: workers that outlive the program's teardown may still
    // clear their entries.
    static auto* journal = new RecoveryJournal;
    return *journal;
}

QString RecoveryJournal::standardFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/Quorvane/in-flight");
}

QString RecoveryJournal::folder() const
{
    QMutexLocker lock(&mutex_);
    return folder_;
}

void RecoveryJournal::setFolder(const QString& folder)
{
    QMutexLocker lock(&mutex_);
    if (fd_ < 0)
        folder_ = folder;
}

RecoveryJournal::Entry RecoveryJournal::addTemporary(const QString& path)
{
    Record record;
    record.path = path;
    return add(std::move(record));
}

RecoveryJournal::Entry RecoveryJournal::addReplacement(const JournaledReplacement& replacement)
{
    Record record;
    record.temporary = false;
    record.replacement = replacement;
    return add(std::move(record));
}

RecoveryJournal::Entry RecoveryJournal::add(Record record)
{
    QMutexLocker lock(&mutex_);
    if (folder_.isEmpty() || !openLocked())
        return 0;
    const Entry entry = nextEntry_++;
    QJsonObject line = record.temporary
        ? QJsonObject { { QStringLiteral("temporary"), record.path } }
        : toJson(record.replacement);
    line.insert(QStringLiteral("add"), QString::number(entry));
    // On disk before the work starts, or a kill may leave what it cannot name.
    if (!append(QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n', true))
        return 0;
    live_.emplace(entry, std::move(record));
    return entry;
}

void RecoveryJournal::clear(Entry entry)
{
    QMutexLocker lock(&mutex_);
    if (entry == 0 || live_.erase(entry) == 0)
        return;
    if (live_.empty()) {
        closeAndDelete();
        return;
    }
    // Not flushed: an entry that outlives its work names files that are gone,
    // and settling it then changes nothing.
    const QJsonObject line { { QStringLiteral("done"), QString::number(entry) } };
    append(QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n', false);
}

void RecoveryJournal::removeTemporaries()
{
    QStringList paths;
    std::vector<Entry> entries;
    {
        QMutexLocker lock(&mutex_);
        for (const auto& [entry, record] : live_) {
            if (record.temporary && !record.adopted) {
                paths.append(record.path);
                entries.push_back(entry);
            }
        }
    }
    for (const QString& path : paths)
        ::unlink(QFile::encodeName(path).constData());
    for (const Entry entry : entries)
        clear(entry);
}

bool RecoveryJournal::openLocked()
{
    if (fd_ >= 0)
        return true;
    int error = 0;
    if (!QDir().mkpath(folder_)) {
        error = EACCES;
    } else {
        for (int attempt = 0; attempt < 10 && fd_ < 0; ++attempt) {
            const QString path
                = QStringLiteral("%1/%2-%3%4")
                      .arg(folder_)
                      .arg(::getpid())
                      .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'))
                      .arg(QLatin1String(kJournalSuffix));
            const int fd = ::open(QFile::encodeName(path).constData(),
                O_RDWR | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC, 0600);
            if (fd < 0) {
                error = errno;
                if (error == EEXIST)
                    continue;
                break;
            }
            // Held until this process ends: a journal nobody holds is an orphan.
            if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
                error = errno; // a launch settling journals got there first
                ::close(fd);
                continue;
            }
            fd_ = fd;
            path_ = path;
        }
    }
    if (fd_ < 0) {
        if (!warned_)
            Console::line(
                QStringLiteral("⚠️ Cannot keep the journal of files in flight in %1: %2")
                    .arg(folder_, errnoText(error ? error : EIO)));
        warned_ = true;
        return false;
    }
    // The new name itself must survive a power cut.
    const int folderFd
        = ::open(QFile::encodeName(folder_).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd >= 0) {
        ::fsync(folderFd);
        ::close(folderFd);
    }
    return true;
}

bool RecoveryJournal::append(const QByteArray& line, bool durable)
{
    qsizetype written = 0;
    while (written < line.size()) {
        const ssize_t n = ::write(fd_, line.constData() + written, size_t(line.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (!warned_)
                Console::line(
                    QStringLiteral("⚠️ Cannot write the journal of files in flight %1: %2")
                        .arg(path_, errnoText(errno)));
            warned_ = true;
            return false;
        }
        written += n;
    }
    return !durable || ::fdatasync(fd_) == 0;
}

void RecoveryJournal::closeAndDelete()
{
    ::unlink(QFile::encodeName(path_).constData());
    ::close(fd_); // the lock goes with it
    fd_ = -1;
    path_.clear();
}

void RecoveryJournal::recoverInterrupted()
{
    QString folder;
    QString own;
    {
        QMutexLocker lock(&mutex_);
        folder = folder_;
        own = path_;
    }
    if (folder.isEmpty())
        return;
    const QStringList names = QDir(folder).entryList(
        { QStringLiteral("*") + QLatin1String(kJournalSuffix) }, QDir::Files | QDir::Hidden);
    for (const QString& name : names) {
        const QString path = folder + QLatin1Char('/') + name;
        if (path == own)
            continue;
        const QByteArray encoded = QFile::encodeName(path);
        const int fd = ::open(encoded.constData(), O_RDWR | O_CLOEXEC);
        if (fd < 0)
            continue;
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd); // its process is alive
            continue;
        }
        QFile file;
        if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::DontCloseHandle)) {
            ::close(fd);
            continue;
        }
        const QByteArray content = file.readAll();
        file.close();
        if (content.isEmpty()
            && QFileInfo(path).lastModified().secsTo(QDateTime::currentDateTime())
                < kEmptyJournalGraceSeconds) {
            ::close(fd);
            continue;
        }

        // The entries added and not cleared, in the order they were added. A
        // line cut short by the kill is skipped.
        std::map<QString, Record> pending;
        for (const QByteArray& line : content.split('\n')) {
            const QJsonObject object = QJsonDocument::fromJson(line).object();
            if (object.contains(QStringLiteral("done"))) {
                pending.erase(object.value(QStringLiteral("done")).toString());
                continue;
            }
            const QString entry = object.value(QStringLiteral("add")).toString();
            if (entry.isEmpty())
                continue;
            Record record;
            if (object.contains(QStringLiteral("temporary"))) {
                record.path = object.value(QStringLiteral("temporary")).toString();
            } else {
                record.temporary = false;
                record.replacement = replacementFromJson(object);
            }
            pending[entry] = record;
        }
        // Replacements first: a temporary may be the converted file of one.
        std::vector<Record> ordered;
        for (const auto& [entry, record] : pending)
            if (!record.temporary)
                ordered.push_back(record);
        for (const auto& [entry, record] : pending)
            if (record.temporary)
                ordered.push_back(record);
        for (Record& record : ordered) {
            if (settle(record))
                continue;
            // Its drive is not there: this process keeps it for the next launch.
            record.adopted = true;
            QMutexLocker lock(&mutex_);
            if (!openLocked())
                continue;
            const Entry entry = nextEntry_++;
            QJsonObject line = record.temporary
                ? QJsonObject { { QStringLiteral("temporary"), record.path } }
                : toJson(record.replacement);
            line.insert(QStringLiteral("add"), QString::number(entry));
            if (append(QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n', true))
                live_.emplace(entry, record);
        }
        ::unlink(encoded.constData());
        ::close(fd);
    }
}

bool RecoveryJournal::settle(const Record& record)
{
    if (record.temporary) {
        if (!folderReachable(record.path))
            return false;
        if (!entryExists(record.path))
            return true;
        if (!removeIfPresent(record.path))
            return false;
        Console::line(
            QStringLiteral("🗑️ Removed temporary file of an interrupted conversion: ")
            + record.path);
        return true;
    }

    const JournaledReplacement& r = record.replacement;
    if (!folderReachable(r.source))
        return false;
    const QString name = QFileInfo(r.source).fileName();

    if (!entryExists(r.source)) {
        // Killed between the two renames: the original is in its backup.
        if (entryExists(r.backup)) {
            if (!moveNoReplace(r.backup, r.source)) {
                Console::line(QStringLiteral("⚠️ Could not restore %1 from its backup %2: %3")
                                  .arg(r.source, r.backup, errnoText(errno)));
                return false;
            }
            Console::line(
                QStringLiteral("↩️ Restored original file after an interrupted replacement: ")
                + r.source);
            removeIfPresent(r.converted);
            return true;
        }
        // The source was gone before the replacement began (no backup was
        // made): the complete converted file takes the free name, as the
        // replacement would have done.
        if (entryExists(r.converted) && moveNoReplace(r.converted, r.source))
            Console::line(
                QStringLiteral("✅ Moved converted file of an interrupted replacement to: ")
                + r.source);
        return true;
    }

    const bool leftovers = entryExists(r.backup) || entryExists(r.converted);
    if (!leftovers)
        return true;
    // A whole file stands under the source's name: the original not yet
    // replaced, or the converted file already in place. Whichever it is, the
    // hidden leftovers are the other one and go. A file of another size was
    // put there since: then nothing of this is touched.
    const std::optional<qint64> size = sizeOf(r.source);
    const bool known = size && (*size == r.sourceSize || *size == r.convertedSize);
    if (!known) {
        Console::line(
            QStringLiteral("⚠️ Kept the hidden files of an interrupted replacement of "
                           "%1 (the file there has changed since): %2, %3")
                .arg(r.source, QFileInfo(r.backup).fileName(), QFileInfo(r.converted).fileName()));
        return true;
    }
    const bool removed = removeIfPresent(r.backup) && removeIfPresent(r.converted);
    if (removed)
        Console::line(
            QStringLiteral("🗑️ Removed hidden files of an interrupted replacement of: ")
            + name);
    return removed;
}

} // namespace platform::foundation
