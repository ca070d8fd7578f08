#include "platform/foundation/RecoveryJournal.h"

#include "platform/foundation/Console.h"
#include "platform/foundation/FileSystem.h"
#include "platform/foundation/RecoveryFiles.h"
#include "platform/foundation/VolumeIdentity.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <optional>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <type_traits>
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
// A journal holds a few lines of a few paths each. Anything larger is not
// one this program wrote, and reading it whole would hold up the journals
// after it.
constexpr qsizetype kMaxJournalBytes = 1024 * 1024;
constexpr qsizetype kMaxLineBytes = 64 * 1024;

// Up to `limit` + 1 bytes of the open file `fd`: more than `limit` says the
// file is over it. Empty on a read error.
std::optional<QByteArray> readAtMost(int fd, qsizetype limit)
{
    QByteArray content(limit + 1, Qt::Uninitialized);
    qsizetype read = 0;
    while (read < content.size()) {
        const ssize_t n = ::read(fd, content.data() + read, size_t(content.size() - read));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            break;
        read += n;
    }
    content.truncate(read);
    return content;
}

bool hasLineLongerThan(const QByteArray& content, qsizetype limit)
{
    qsizetype start = 0;
    while (start < content.size()) {
        qsizetype end = content.indexOf('\n', start);
        if (end < 0)
            end = content.size();
        if (end - start > limit)
            return true;
        start = end + 1;
    }
    return false;
}

QString errnoText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

void sayKept(bool temporary, const QString& path, const QString& why)
{
    const QString what = temporary
        ? QStringLiteral("the temporary file of an interrupted conversion")
        : QStringLiteral("the interrupted replacement of");
    Console::line(QStringLiteral("⏳ Kept %1 %2 for a later launch: %3").arg(what, path, why));
}

bool entryExists(const QString& path)
{
    return FileSystem::exists(path);
}

using RecoveryFiles::isOtherThanFile;
using RecoveryFiles::isPlainAbsolute;
using RecoveryFiles::removeIfPresent;

// Whether a journal line could have come from this program: anything else
// is left alone, whatever it names.
bool isOwnTemporary(const QString& path)
{
    const QString name = QFileInfo(path).fileName();
    return isPlainAbsolute(path)
        && (RecoveryFiles::isConvertingName(name) || RecoveryFiles::isPartName(name));
}

// Whether `temporary` is a name this program gives a temporary of `owner`:
// beside it, and "." + its name + ".XXXXXX.part" (a long name shortened to
// fit the file system's limit) or "." + its name without extension +
// "_converting_" + 8 hex digits + an extension.
bool isTemporaryOf(const QString& temporary, const QString& owner)
{
    if (!isPlainAbsolute(owner) || owner == temporary
        || QFileInfo(owner).path() != QFileInfo(temporary).path())
        return false;
    const QString name = QFileInfo(temporary).fileName();
    const QString ownerName = QFileInfo(owner).fileName();
    // Over the whole name, whatever it holds (a newline included). Never
    // destroyed: recovery may still run while the program exits.
    static const auto* part = new QRegularExpression(
        QRegularExpression::anchoredPattern(QStringLiteral("\\.(.+)\\.[A-Za-z0-9]{6}\\.part")),
        QRegularExpression::DotMatchesEverythingOption);
    if (const auto match = part->match(name); match.hasMatch()) {
        const QByteArray carried = QFile::encodeName(match.captured(1));
        const QByteArray full = QFile::encodeName(ownerName);
        if (carried == full)
            return true;
        // Shortened: cut to the room left, or up to 3 bytes less so as not
        // to split a UTF-8 sequence.
        constexpr qsizetype room = NAME_MAX - 1 - qsizetype(sizeof ".XXXXXX.part" - 1);
        return full.size() > room && carried.size() > room - 4 && full.startsWith(carried);
    }
    return RecoveryFiles::isConvertingNameOf(name, ownerName);
}

QJsonObject identityToJson(quint64 device, quint64 inode)
{
    return { { QStringLiteral("device"), QString::number(device) },
        { QStringLiteral("inode"), QString::number(inode) } };
}

QJsonObject identityToJson(const FileIdentity& file)
{
    QJsonObject object = identityToJson(file.device, file.inode);
    if (file.born)
        object.insert(QStringLiteral("born"), QString::number(*file.born));
    object.insert(QStringLiteral("modified"), QString::number(file.modified));
    return object;
}

// A number written as text (JSON numbers lose precision past 2^53).
template <typename Number>
std::optional<Number> numberIn(const QJsonObject& object, const char* key)
{
    bool read = false;
    const QString text = object.value(QLatin1String(key)).toString();
    const Number number = std::is_signed_v<Number> ? Number(text.toLongLong(&read))
                                                   : Number(text.toULongLong(&read));
    if (!read)
        return std::nullopt;
    return number;
}

std::optional<FileIdentity> fileFromJson(const QJsonValue& value)
{
    const QJsonObject o = value.toObject();
    const auto device = numberIn<quint64>(o, "device");
    const auto inode = numberIn<quint64>(o, "inode");
    const auto modified = numberIn<qint64>(o, "modified");
    if (!device || !inode || !modified)
        return std::nullopt;
    return FileIdentity { *device, *inode, numberIn<qint64>(o, "born"), *modified };
}

QJsonObject toJson(const JournaledReplacement& r)
{
    QJsonObject object { { QStringLiteral("source"), r.source },
        { QStringLiteral("converted"), r.converted }, { QStringLiteral("backup"), r.backup },
        { QStringLiteral("sourceSize"), r.sourceSize },
        { QStringLiteral("convertedSize"), r.convertedSize } };
    if (r.original)
        object.insert(QStringLiteral("sourceFile"), identityToJson(*r.original));
    if (r.convertedFile)
        object.insert(QStringLiteral("convertedFile"), identityToJson(*r.convertedFile));
    if (!r.originalContent.isEmpty())
        object.insert(QStringLiteral("sourceContent"), r.originalContent);
    if (!r.convertedContent.isEmpty())
        object.insert(QStringLiteral("convertedContent"), r.convertedContent);
    return object;
}

QJsonObject folderToJson(
    const FolderIdentity& folder, const QString& volume, const QString& onVolume)
{
    QJsonObject object = identityToJson(folder.device, folder.inode);
    if (!volume.isEmpty())
        object.insert(QStringLiteral("volume"), volume);
    if (!volume.isEmpty() && !onVolume.isEmpty())
        object.insert(QStringLiteral("onVolume"), onVolume);
    return object;
}

// The identity of the drive that holds `path`'s folder; none when unknown.
QString volumeOf(const QString& path)
{
    return VolumeIdentities::current().of(QFileInfo(path).path());
}

// `path` moved to `folder` when it stands in `recordedFolder`; as it is
// otherwise (the checks of what is ours then see it where it was recorded).
QString movedTo(const QString& path, const QString& recordedFolder, const QString& folder)
{
    if (path.isEmpty() || QFileInfo(path).path() != recordedFolder)
        return path;
    return QDir::cleanPath(folder + QLatin1Char('/') + QFileInfo(path).fileName());
}

std::optional<FolderIdentity> folderFromJson(const QJsonValue& value)
{
    const QJsonObject o = value.toObject();
    const auto device = numberIn<quint64>(o, "device");
    const auto inode = numberIn<quint64>(o, "inode");
    if (!device || !inode)
        return std::nullopt;
    return FolderIdentity { *device, *inode };
}

// Older journals recorded only the two files' sizes: those lines are read
// all the same, without identities.
JournaledReplacement replacementFromJson(const QJsonObject& o)
{
    return { o.value(QStringLiteral("source")).toString(),
        o.value(QStringLiteral("converted")).toString(),
        o.value(QStringLiteral("backup")).toString(),
        o.value(QStringLiteral("sourceSize")).toInteger(-1),
        o.value(QStringLiteral("convertedSize")).toInteger(-1),
        fileFromJson(o.value(QStringLiteral("sourceFile"))),
        fileFromJson(o.value(QStringLiteral("convertedFile"))),
        o.value(QStringLiteral("sourceContent")).toString(),
        o.value(QStringLiteral("convertedContent")).toString() };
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

void RecoveryJournal::recordVolume(Record& record, const QString& path)
{
    record.volume = volumeOf(path);
    if (!record.volume.isEmpty())
        record.onVolume = VolumeIdentities::current().pathOnVolume(QFileInfo(path).path());
}

RecoveryJournal::Entry RecoveryJournal::addTemporary(const QString& path, const QString& owner)
{
    if (folder().isEmpty())
        return 0; // recording nothing: no need to look at the drive
    Record record;
    record.path = path;
    record.owner = owner;
    record.folder = FileSystem::folderOf(path);
    if (record.folder)
        recordVolume(record, path);
    return add(std::move(record));
}

RecoveryJournal::Entry RecoveryJournal::addReplacement(const JournaledReplacement& replacement)
{
    if (folder().isEmpty())
        return 0;
    Record record;
    record.temporary = false;
    record.replacement = replacement;
    record.folder = FileSystem::folderOf(replacement.source);
    if (record.folder)
        recordVolume(record, replacement.source);
    return add(std::move(record));
}

QByteArray RecoveryJournal::lineFor(const Record& record, Entry entry)
{
    QJsonObject line = record.temporary
        ? QJsonObject { { QStringLiteral("temporary"), record.path } }
        : toJson(record.replacement);
    if (record.temporary && !record.owner.isEmpty())
        line.insert(QStringLiteral("owner"), record.owner);
    if (record.folder)
        line.insert(
            QStringLiteral("folder"), folderToJson(*record.folder, record.volume, record.onVolume));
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

void RecoveryJournal::clearOnceGone(Entry entry)
{
    QString path;
    {
        QMutexLocker lock(&mutex_);
        const auto found = live_.find(entry);
        if (found == live_.end())
            return;
        if (found->second.temporary)
            path = found->second.path;
    }
    // Looked at outside the lock: the drive may be slow.
    struct stat info {
    };
    const int error = path.isEmpty() ? ENOENT : FileSystemCalls::current().lstat(path, info);
    if (error != ENOENT && error != ENOTDIR) {
        Console::line(
            QStringLiteral("⏳ Kept the temporary file %1 for a later launch to remove").arg(path));
        return;
    }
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
            const auto encoded = FileSystem::systemPath(path);
            const int fd = encoded ? ::open(encoded->constData(),
                               O_RDWR | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC, 0600)
                                   : (errno = EINVAL, -1);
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
    if (const auto encoded = FileSystem::systemPath(path_))
        ::unlink(encoded->constData());
    ::close(fd_); // the lock goes with it
    fd_ = -1;
    path_.clear();
}

void RecoveryJournal::recoverInterrupted(const ReplacementSettler& settleReplacement)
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
    QSet<QStringList> seen;
    QStringList stalled;
    for (const QString& name : names) {
        const QString path = folder + QLatin1Char('/') + name;
        if (path != own)
            recoverJournal(path, settleReplacement, seen, stalled);
    }
}

std::chrono::milliseconds RecoveryJournal::lookTimeout() const
{
    QMutexLocker lock(&mutex_);
    return lookTimeout_;
}

void RecoveryJournal::setLookTimeout(std::chrono::milliseconds timeout)
{
    QMutexLocker lock(&mutex_);
    lookTimeout_ = timeout;
}

void RecoveryJournal::recoverJournal(const QString& path,
    const ReplacementSettler& settleReplacement, QSet<QStringList>& seen, QStringList& stalled)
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
    const auto encoded = FileSystem::systemPath(path);
    if (!encoded)
        return;
    const int fd = ::open(encoded->constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd); // replaced meanwhile, or its process is alive
        return;
    }
    // Over the cap: left as it is, for whoever made it.
    const auto tooLarge = [&] {
        Console::line(QStringLiteral("⚠️ Skipped %1: larger than a journal this program writes")
                          .arg(path));
        ::close(fd);
    };
    if (info.st_size > kMaxJournalBytes) {
        tooLarge();
        return;
    }
    const std::optional<QByteArray> read = readAtMost(fd, kMaxJournalBytes);
    if (!read) {
        ::close(fd);
        return;
    }
    if (read->size() > kMaxJournalBytes || hasLineLongerThan(*read, kMaxLineBytes)) {
        tooLarge();
        return;
    }
    const QByteArray& content = *read;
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
            record.owner = object.value(QStringLiteral("owner")).toString();
        } else {
            record.temporary = false;
            record.replacement = replacementFromJson(object);
        }
        const QJsonObject folder = object.value(QStringLiteral("folder")).toObject();
        record.folder = folderFromJson(folder);
        if (record.folder) {
            record.volume = folder.value(QStringLiteral("volume")).toString();
            record.onVolume = folder.value(QStringLiteral("onVolume")).toString();
        }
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
    // The hidden files a replacement of this journal names are its own to
    // settle (after the swap in one step, the temporary holds the original):
    // the temporary pass leaves them alone, whatever the replacement did.
    QStringList replacementFiles;
    for (auto& [record, line] : ordered) {
        if (record.temporary && replacementFiles.contains(record.path))
            continue;
        // An entry carried over by a launch that ended before it had deleted
        // the journal it read is in both: it is settled once.
        const JournaledReplacement& r = record.replacement;
        const QStringList paths = record.temporary
            ? QStringList { record.path }
            : QStringList { r.source, r.converted, r.backup };
        if (seen.contains(paths))
            continue;
        seen.insert(paths);
        const QString& recorded = record.temporary ? record.path : record.replacement.source;
        // A drive that did not answer is waited for once: the folder, and
        // the mount that holds it by the mount table (a dead share's other
        // folders too), are not asked again in this recovery.
        const QString recordedFolder = QFileInfo(recorded).path();
        QStringList places { recordedFolder };
        const QString mount = VolumeIdentities::current().mountPointHolding(recordedFolder);
        if (!mount.isEmpty() && mount != QStringLiteral("/"))
            places << mount;
        const bool stalledBefore = std::any_of(places.begin(), places.end(),
            [&](const QString& place) { return stalled.contains(place); });
        std::optional<Settlement> answer;
        if (!stalledBefore)
            answer = settleInTime(record, settleReplacement);
        if (!answer) {
            stalled << places;
            sayKept(record.temporary, recorded, QStringLiteral("its drive does not answer"));
        }
        const Settlement settlement = answer.value_or(Settlement::kept);
        if (!record.temporary && settlement != Settlement::foreign)
            replacementFiles << record.replacement.converted << record.replacement.backup;
        if (settlement == Settlement::foreign)
            Console::line(
                QStringLiteral("⚠️ Ignored a journal entry this program did not write: ")
                + QString::fromUtf8(line));
        if (settlement != Settlement::kept)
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
    ::unlink(encoded->constData());
    ::close(fd);
}

namespace
{

// Whether any path of the entry holds a NUL: the system would see only the
// part before it, a file the entry does not name.
bool holdsNul(const QStringList& paths)
{
    return std::any_of(
        paths.begin(), paths.end(), [](const QString& path) { return path.contains(QChar(0)); });
}

} // namespace

std::optional<Settlement> RecoveryJournal::settleInTime(
    const Record& record, const ReplacementSettler& settleReplacement) const
{
    struct Answer {
        std::mutex mutex;
        std::condition_variable given;
        std::optional<Settlement> settlement;
    };
    const auto answer = std::make_shared<Answer>();
    try {
        // Detached: a thread stuck in the kernel cannot be stopped, and must
        // not keep the program from quitting. It holds copies of all it uses.
        std::thread([answer, record, settleReplacement] {
            const Settlement settlement = settle(record, settleReplacement);
            {
                std::lock_guard lock(answer->mutex);
                answer->settlement = settlement;
            }
            answer->given.notify_all();
        }).detach();
    } catch (const std::system_error&) {
        return settle(record, settleReplacement); // no thread to spare: here, then
    }
    std::unique_lock lock(answer->mutex);
    answer->given.wait_for(lock, lookTimeout(), [&] { return answer->settlement.has_value(); });
    return answer->settlement;
}

Settlement RecoveryJournal::settle(
    const Record& record, const ReplacementSettler& settleReplacement)
{
    const JournaledReplacement& r = record.replacement;
    if (holdsNul({ record.path, record.owner, r.source, r.converted, r.backup }))
        return Settlement::foreign;
    const QString& path = record.temporary ? record.path : record.replacement.source;
    if (record.temporary ? !isOwnTemporary(path) : !isPlainAbsolute(path))
        return Settlement::foreign;
    // Older journals did not record a temporary's file: only its own name
    // and folder can be checked then.
    if (record.temporary && !record.owner.isEmpty() && !isTemporaryOf(path, record.owner))
        return Settlement::foreign;
    const Place place = placeOf(record, path);
    if (place.folder.isEmpty()) {
        sayKept(record.temporary, path, place.why);
        return Settlement::kept;
    }
    // Its files, where that folder is now (the drive may be mounted elsewhere).
    const QString recordedFolder = QFileInfo(path).path();
    const auto here
        = [&](const QString& file) { return movedTo(file, recordedFolder, place.folder); };
    if (record.temporary) {
        Record moved = record;
        moved.path = here(record.path);
        return settleTemporary(moved);
    }
    JournaledReplacement moved { here(r.source), here(r.converted), here(r.backup), r.sourceSize,
        r.convertedSize, r.original, r.convertedFile, r.originalContent, r.convertedContent };
    // The files' identities are numbers their drive gave them: they name the
    // same files only in the very folder they were taken in. A copy of the
    // folder (cp -r), or a drive that numbers its files anew at each mount,
    // has the folder under another number.
    if (!record.folder || FileSystem::folderOf(moved.source) != record.folder) {
        moved.original.reset();
        moved.convertedFile.reset();
    }
    return settleReplacement ? settleReplacement(moved, record.folder.has_value())
                             : Settlement::kept;
}

// Where the drive's identity was recorded and is known now, it decides: the
// entry's folder is the recorded one when that drive is there, else its path
// on that drive wherever the drive is mounted now (for entries that recorded
// that path). The folder's device number and inode are no help there: a
// drive back in another port is another device, and FAT and exFAT give a
// folder another inode number at each mount. Where no identity is known, the
// recorded folder is the entry's when the same folder of the same device is
// there.
RecoveryJournal::Place RecoveryJournal::placeOf(const Record& record, const QString& path)
{
    const QString recordedFolder = QFileInfo(path).path();
    const std::optional<FolderIdentity> now = FileSystem::folderOf(path);
    const QString notThere = QStringLiteral("its folder is not there now");
    if (!record.volume.isEmpty()) {
        const QString volumeNow = now ? volumeOf(path) : QString();
        if (volumeNow == record.volume)
            return { recordedFolder, {} };
        if (!record.onVolume.isEmpty()) {
            const QString folder
                = VolumeIdentities::current().folderNow(record.volume, record.onVolume);
            if (!folder.isEmpty())
                return { folder, {} };
        }
        if (!volumeNow.isEmpty()) {
            // The recorded folder itself, with another drive mounted there,
            // or another folder in its place.
            return { {},
                record.folder && *now == *record.folder
                    ? QStringLiteral("another drive is at its folder now")
                    : notThere };
        }
    }
    if (!now || (record.folder && *now != *record.folder))
        return { {}, notThere };
    return { recordedFolder, {} };
}

Settlement RecoveryJournal::settleTemporary(const Record& record)
{
    if (!entryExists(record.path))
        return Settlement::settled;
    if (isOtherThanFile(record.path)) {
        Console::line(QStringLiteral("⚠️ Dropped a journal entry that names something other "
                                     "than a file: ")
            + record.path);
        return Settlement::dropped;
    }
    if (!removeIfPresent(record.path))
        return Settlement::kept;
    Console::line(QStringLiteral("🗑️ Removed temporary file of an interrupted conversion: ")
        + record.path);
    return Settlement::settled;
}

} // namespace platform::foundation
