#include "platform/foundation/RecoveryJournal.h"

#include "platform/foundation/Console.h"
#include "platform/foundation/FileSystem.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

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
    return FileSystem::exists(path);
}

// An absolute path with nothing to resolve: no "." or ".." parts, no doubled
// or trailing separator.
bool isPlainAbsolute(const QString& path)
{
    return !path.isEmpty() && QDir::isAbsolutePath(path) && QDir::cleanPath(path) == path
        && path != QStringLiteral("/");
}

// The hidden names this program gives its own files: an in-place
// conversion's temporary and backup, a writer's unfinished output.
const QRegularExpression& convertingName()
{
    static const QRegularExpression re(QStringLiteral("^\\..*_converting_[0-9A-F]{8}(\\..+)?$"));
    return re;
}

const QRegularExpression& backupName()
{
    static const QRegularExpression re(QStringLiteral("^\\..*_backup_[0-9A-F]{8}(\\..+)?$"));
    return re;
}

const QRegularExpression& partName()
{
    static const QRegularExpression re(QStringLiteral("^\\..+\\.[A-Za-z0-9]{6}\\.part$"));
    return re;
}

bool named(const QString& path, const QRegularExpression& pattern)
{
    return pattern.match(QFileInfo(path).fileName()).hasMatch();
}

bool sameFolder(const QString& a, const QString& b)
{
    return QFileInfo(a).path() == QFileInfo(b).path();
}

// Whether a journal line could have come from this program: anything else
// is left alone, whatever it names.
bool isOwnTemporary(const QString& path)
{
    return isPlainAbsolute(path) && (named(path, convertingName()) || named(path, partName()));
}

bool isOwnReplacement(const JournaledReplacement& r)
{
    return isPlainAbsolute(r.source) && isPlainAbsolute(r.converted) && isPlainAbsolute(r.backup)
        && named(r.converted, convertingName()) && named(r.backup, backupName())
        && sameFolder(r.converted, r.source) && sameFolder(r.backup, r.source)
        && r.converted != r.source && r.backup != r.source && r.backup != r.converted;
}

// Whether the entry at `path` is something other than a regular file (a
// folder, a device): the journal never names one, and nothing is done to it.
bool isOtherThanFile(const QString& path)
{
    struct stat info {
    };
    return FileSystemCalls::current().lstat(path, info) == 0 && !S_ISREG(info.st_mode);
}

// Renames without ever replacing what stands at `to`.
bool moveNoReplace(const QString& from, const QString& to)
{
    const int error = FileSystem::moveNoReplace(from, to);
    errno = error;
    return error == 0;
}

// Deletes `path` if it is there; false when it is there and stays.
bool removeIfPresent(const QString& path)
{
    const int error = FileSystemCalls::current().unlink(path);
    if (error == 0 || error == ENOENT)
        return true;
    Console::line(QStringLiteral("⚠️ Could not remove %1: %2").arg(path, errnoText(error)));
    return false;
}

QJsonObject toJson(const JournaledReplacement& r)
{
    return { { QStringLiteral("source"), r.source }, { QStringLiteral("converted"), r.converted },
        { QStringLiteral("backup"), r.backup }, { QStringLiteral("sourceSize"), r.sourceSize },
        { QStringLiteral("convertedSize"), r.convertedSize } };
}

QJsonObject folderToJson(const FolderIdentity& folder)
{
    return { { QStringLiteral("device"), QString::number(folder.device) },
        { QStringLiteral("inode"), QString::number(folder.inode) } };
}

std::optional<FolderIdentity> folderFromJson(const QJsonValue& value)
{
    const QJsonObject o = value.toObject();
    bool deviceRead = false;
    bool inodeRead = false;
    const FolderIdentity folder {
        o.value(QStringLiteral("device")).toString().toULongLong(&deviceRead),
        o.value(QStringLiteral("inode")).toString().toULongLong(&inodeRead)
    };
    if (!deviceRead || !inodeRead)
        return std::nullopt;
    return folder;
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
    record.folder = FileSystem::folderOf(path);
    return add(std::move(record));
}

RecoveryJournal::Entry RecoveryJournal::addReplacement(const JournaledReplacement& replacement)
{
    Record record;
    record.temporary = false;
    record.replacement = replacement;
    record.folder = FileSystem::folderOf(replacement.source);
    return add(std::move(record));
}

QByteArray RecoveryJournal::lineFor(const Record& record, Entry entry)
{
    QJsonObject line = record.temporary
        ? QJsonObject { { QStringLiteral("temporary"), record.path } }
        : toJson(record.replacement);
    if (record.folder)
        line.insert(QStringLiteral("folder"), folderToJson(*record.folder));
    line.insert(QStringLiteral("add"), QString::number(entry));
    return QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n';
}

RecoveryJournal::Entry RecoveryJournal::add(Record record)
{
    QMutexLocker lock(&mutex_);
    if (folder_.isEmpty() || !openLocked())
        return 0;
    const Entry entry = nextEntry_++;
    // On disk before the work starts, or a kill may leave what it cannot name.
    if (!append(lineFor(record, entry), true))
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
    FileSystemCalls::current().flushFolder(folder_);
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
    return !durable || FileSystemCalls::current().flushData(fd_) == 0;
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
    const QStringList names
        = QDir(folder).entryList({ QStringLiteral("*") + QLatin1String(kJournalSuffix) },
            QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : names) {
        const QString path = folder + QLatin1Char('/') + name;
        if (path != own)
            recoverJournal(path);
    }
}

void RecoveryJournal::recoverJournal(const QString& path)
{
    // Only a regular file is a journal: a FIFO would block the read for ever,
    // and the journals after it would never be settled.
    struct stat info {
    };
    if (FileSystemCalls::current().lstat(path, info) != 0 || !S_ISREG(info.st_mode)) {
        Console::line(
            QStringLiteral("⚠️ Skipped %1: not a journal this program wrote").arg(path));
        return;
    }
    const QByteArray encoded = QFile::encodeName(path);
    const int fd = ::open(encoded.constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd); // replaced meanwhile, or its process is alive
        return;
    }
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::DontCloseHandle)) {
        ::close(fd);
        return;
    }
    const QByteArray content = file.readAll();
    file.close();
    if (content.isEmpty()
        && QFileInfo(path).lastModified().secsTo(QDateTime::currentDateTime())
            < kEmptyJournalGraceSeconds) {
        ::close(fd);
        return;
    }

    // The entries added and not cleared, in the order they were added. A
    // line cut short by the kill is skipped.
    std::map<QString, std::pair<Record, QByteArray>> pending;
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
        record.folder = folderFromJson(object.value(QStringLiteral("folder")));
        pending[entry] = { record, line };
    }
    // Replacements first: a temporary may be the converted file of one.
    std::vector<std::pair<Record, QByteArray>> ordered;
    for (const auto& [entry, item] : pending)
        if (!item.first.temporary)
            ordered.push_back(item);
    for (const auto& [entry, item] : pending)
        if (item.first.temporary)
            ordered.push_back(item);
    for (auto& [record, line] : ordered) {
        const bool own
            = record.temporary ? isOwnTemporary(record.path) : isOwnReplacement(record.replacement);
        if (!own) {
            Console::line(
                QStringLiteral("⚠️ Ignored a journal entry this program did not write: ")
                + QString::fromUtf8(line));
            continue;
        }
        if (settle(record) != Outcome::kept)
            continue;
        // This process keeps it for the next launch.
        record.adopted = true;
        QMutexLocker lock(&mutex_);
        if (!openLocked())
            continue;
        const Entry entry = nextEntry_++;
        if (append(lineFor(record, entry), true))
            live_.emplace(entry, record);
    }
    ::unlink(encoded.constData());
    ::close(fd);
}

namespace
{

// Whether the folder of `path` is the one the entry was recorded in: there,
// and (when the entry says which it was) the same folder of the same drive.
bool folderIsTheRecordedOne(const QString& path, const std::optional<FolderIdentity>& recorded)
{
    const std::optional<FolderIdentity> now = FileSystem::folderOf(path);
    return now && (!recorded || *now == *recorded);
}

void sayKept(const QString& what, const QString& path, const QString& why)
{
    Console::line(QStringLiteral("⏳ Kept %1 %2 for a later launch: %3").arg(what, path, why));
}

} // namespace

RecoveryJournal::Outcome RecoveryJournal::settle(const Record& record)
{
    return record.temporary ? settleTemporary(record) : settleReplacement(record);
}

RecoveryJournal::Outcome RecoveryJournal::settleTemporary(const Record& record)
{
    const QString what = QStringLiteral("the temporary file of an interrupted conversion");
    if (!folderIsTheRecordedOne(record.path, record.folder)) {
        sayKept(what, record.path, QStringLiteral("its folder is not there now"));
        return Outcome::kept;
    }
    if (!entryExists(record.path))
        return Outcome::settled;
    if (isOtherThanFile(record.path)) {
        Console::line(QStringLiteral("⚠️ Dropped a journal entry that names something other "
                                     "than a file: ")
            + record.path);
        return Outcome::dropped;
    }
    if (!removeIfPresent(record.path))
        return Outcome::kept;
    Console::line(QStringLiteral("🗑️ Removed temporary file of an interrupted conversion: ")
        + record.path);
    return Outcome::settled;
}

RecoveryJournal::Outcome RecoveryJournal::settleReplacement(const Record& record)
{
    const JournaledReplacement& r = record.replacement;
    const QString what = QStringLiteral("the interrupted replacement of");
    if (!folderIsTheRecordedOne(r.source, record.folder)) {
        sayKept(what, r.source, QStringLiteral("its folder is not there now"));
        return Outcome::kept;
    }
    for (const QString& path : { r.source, r.backup, r.converted }) {
        if (isOtherThanFile(path)) {
            Console::line(QStringLiteral("⚠️ Dropped a journal entry that names something "
                                         "other than a file: ")
                + path);
            return Outcome::dropped;
        }
    }
    const QString name = QFileInfo(r.source).fileName();

    if (!entryExists(r.source)) {
        // Killed between the two renames: the original is in its backup.
        if (entryExists(r.backup)) {
            if (!moveNoReplace(r.backup, r.source)) {
                Console::line(QStringLiteral("⚠️ Could not restore %1 from its backup %2: %3")
                                  .arg(r.source, r.backup, errnoText(errno)));
                return Outcome::kept;
            }
            Console::line(
                QStringLiteral("↩️ Restored original file after an interrupted replacement: ")
                + r.source);
            removeIfPresent(r.converted);
            FileSystem::flushFolderOf(r.source);
            return Outcome::settled;
        }
        // The source was gone before the replacement began (no backup was
        // made): the complete converted file takes the free name, as the
        // replacement would have done.
        if (entryExists(r.converted)) {
            if (moveNoReplace(r.converted, r.source)) {
                Console::line(
                    QStringLiteral("✅ Moved converted file of an interrupted replacement to: ")
                    + r.source);
                FileSystem::flushFolderOf(r.source);
            }
            return Outcome::settled;
        }
        // None of the three is there. In the very folder it was recorded in,
        // they are gone for good; where the journal cannot tell (an entry
        // without its folder's identity), the drive may simply be elsewhere.
        if (!record.folder) {
            sayKept(what, r.source, QStringLiteral("none of its files can be found"));
            return Outcome::kept;
        }
        return Outcome::settled;
    }

    const bool leftovers = entryExists(r.backup) || entryExists(r.converted);
    if (!leftovers)
        return Outcome::settled;
    // A whole file stands under the source's name: the original not yet
    // replaced, or the converted file already in place. Whichever it is, the
    // hidden leftovers are the other one and go. A file of another size was
    // put there since: then nothing of this is touched.
    const std::optional<qint64> size = FileSystem::sizeOf(r.source);
    const bool known = size && (*size == r.sourceSize || *size == r.convertedSize);
    if (!known) {
        Console::line(
            QStringLiteral("⚠️ Kept the hidden files of an interrupted replacement of "
                           "%1 (the file there has changed since): %2, %3")
                .arg(r.source, QFileInfo(r.backup).fileName(), QFileInfo(r.converted).fileName()));
        return Outcome::settled;
    }
    const bool removed = removeIfPresent(r.backup) && removeIfPresent(r.converted);
    if (removed)
        Console::line(
            QStringLiteral("🗑️ Removed hidden files of an interrupted replacement of: ")
            + name);
    return removed ? Outcome::settled : Outcome::kept;
}

} // namespace platform::foundation
