#include "Quorvane/core/OriginalFileReplacement.h"

#include "ConversionEngine/errors/ConversionError.h"
#include "Quorvane/core/FileNames.h"
#include "Quorvane/core/OutputFormat.h"
#include "Quorvane/core/SettingsMapping.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/FileSystem.h"
#include "platform/foundation/RecoveryFiles.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <sys/stat.h>

namespace Quorvane::OriginalReplacement
{

using ConversionEngine::ConversionError;
using platform::foundation::Console;
using platform::foundation::JournaledReplacement;
using platform::foundation::RecoveryJournal;

namespace
{

using platform::foundation::RecoveryFiles::isBackupNameOf;
using platform::foundation::RecoveryFiles::isOtherThanFile;
using platform::foundation::RecoveryFiles::isPlainAbsolute;
using platform::foundation::RecoveryFiles::isReplacementConvertingNameOf;
using platform::foundation::RecoveryFiles::removeIfPresent;

QString fileName(const QString& path)
{
    return QFileInfo(path).fileName();
}

qint64 sizeOf(const QString& path)
{
    return platform::foundation::FileSystem::sizeOf(path).value_or(-1);
}

// A digest of the file's size and its first and last 64 KiB: what tells two
// files apart by their content, without reading a long video whole. Empty
// when it cannot be read.
QString contentDigest(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    constexpr qint64 span = 64 * 1024;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(QByteArray::number(file.size()));
    hash.addData(file.read(span));
    if (file.size() > span && file.seek(std::max(span, file.size() - span)))
        hash.addData(file.read(span));
    return QString::fromLatin1(hash.result().toHex());
}

// Drops the converted file and reports why the replacement failed.
[[noreturn]] void fail(
    const QString& convertedPath, const FileError& error, const QString& extra = QString())
{
    FileOperations::remove(convertedPath); // best effort: the failure below is what counts
    throw ConversionError::conversionFailed(
        QStringLiteral("Failed to replace original file: ") + error.description + extra);
}

// chmod on a drive without Unix permissions (FAT, exFAT, some shares).
bool permissionsNotStored(const FileError& error)
{
    return FileOperations::unsupportedByFileSystem(error) || error.code == EPERM;
}

// The replacement's entry in the recovery journal, from before the first
// name changes until it has ended. One that leaves the original outside its
// name stays, so that the next launch puts it back.
class JournalEntry
{
public:
    JournalEntry(RecoveryJournal& journal, const JournaledReplacement& replacement)
        : journal_(journal)
        , entry_(journal.addReplacement(replacement))
    {
    }
    ~JournalEntry()
    {
        if (!keep_)
            journal_.clear(entry_);
    }
    JournalEntry(const JournalEntry&) = delete;
    JournalEntry& operator=(const JournalEntry&) = delete;
    void keepForNextLaunch() { keep_ = true; }

private:
    RecoveryJournal& journal_;
    RecoveryJournal::Entry entry_;
    bool keep_ = false;
};

// The renames are durable before the journal entry goes: a power cut must
// not bring back names that the next launch no longer knows to settle.
void flushNames(const QString& inputPath, JournalEntry& entry)
{
    if (const auto error = FileOperations::flushFolderOf(inputPath)) {
        Console::line(QStringLiteral("⚠️ Could not write the folder of ") + fileName(inputPath)
            + QStringLiteral(" to disk: ") + error->description);
        entry.keepForNextLaunch();
    }
}

void removeBackup(const QString& backupPath, JournalEntry& entry)
{
    if (const auto error = FileOperations::remove(backupPath)) {
        // The converted file is in place; a stray backup must not undo that.
        Console::line(QStringLiteral("⚠️ Could not remove backup file ") + fileName(backupPath)
            + QStringLiteral(": ") + error->description);
        entry.keepForNextLaunch(); // which removes it
        return;
    }
    Console::line(QStringLiteral("🗑️ Removed backup file"));
}

} // namespace

void replaceOriginalFile(
    const QString& inputPath, const QString& convertedPath, RecoveryJournal& journal)
{
    if (!FileOperations::exists(convertedPath))
        throw ConversionError::conversionFailed(
            QStringLiteral("Converted file not found at temp location"));

    // Give the converted file the original's permissions while the original
    // is still untouched, so that a failure here changes nothing. A drive
    // that keeps no permissions has nothing to give.
    if (const auto mode = FileOperations::permissions(inputPath)) {
        if (const auto error = FileOperations::setPermissions(convertedPath, *mode)) {
            if (!permissionsNotStored(*error)) {
                Console::line(QStringLiteral("❌ Failed to copy permissions to converted file: ")
                    + error->description);
                fail(convertedPath, *error);
            }
            Console::line(
                QStringLiteral("⚠️ Permissions not copied, the drive does not store them: ")
                + error->description);
        }
    }
    // On disk before it takes the original's name: a power cut just after
    // must not leave an empty file there.
    if (const auto error = FileOperations::flushToDisk(convertedPath)) {
        Console::line(
            QStringLiteral("❌ Failed to write converted file to disk: ") + error->description);
        fail(convertedPath, *error);
    }

    // Which files the two are, before any name changes: what tells the next
    // launch, after a kill, which one stands under which name.
    const QString backupPath = FileNames::backupPath(inputPath);
    JournalEntry entry(journal,
        { inputPath, convertedPath, backupPath, sizeOf(inputPath), sizeOf(convertedPath),
            platform::foundation::FileSystem::identityOf(inputPath),
            platform::foundation::FileSystem::identityOf(convertedPath), contentDigest(inputPath),
            contentDigest(convertedPath) });

    // Where the file system can, both names change in one step: no moment
    // without a file under the original's name.
    if (FileOperations::exists(inputPath) && !FileOperations::exchange(convertedPath, inputPath)) {
        // The original is now under the temporary's hidden name, and goes
        // from there.
        Console::line(QStringLiteral("✅ Moved converted file to original location"));
        removeBackup(convertedPath, entry);
        flushNames(inputPath, entry);
        return;
    }

    // Otherwise in two renames, through the backup.
    bool backedUp = false;
    if (FileOperations::exists(inputPath)) {
        if (const auto error = FileOperations::moveNoReplace(inputPath, backupPath))
            throw platform::media::MediaException(*error);
        backedUp = true;
        Console::line(QStringLiteral("📦 Moved original to backup: ") + fileName(backupPath));
    }

    if (const auto error = FileOperations::moveNoReplace(convertedPath, inputPath)) {
        Console::line(QStringLiteral("❌ Failed to move converted file, restoring backup: ")
            + error->description);
        QString kept;
        if (backedUp) {
            if (const auto restoreError = FileOperations::moveNoReplace(backupPath, inputPath)) {
                // Never delete the only copy of the original: say where it is.
                Console::line(QStringLiteral("⚠️ Could not restore the original: ")
                    + restoreError->description);
                kept = QStringLiteral(" The original file is kept as \"%1\".")
                           .arg(fileName(backupPath));
                entry.keepForNextLaunch();
            }
        }
        fail(convertedPath, *error, kept);
    }
    Console::line(QStringLiteral("✅ Moved converted file to original location"));

    if (backedUp)
        removeBackup(backupPath, entry);
    flushNames(inputPath, entry);
}

namespace
{

using platform::foundation::FileIdentity;
using platform::foundation::Settlement;
using platform::foundation::FileSystem::identityOf;

// The extensions of the program's outputs, which its converted files carry.
const QStringList& outputExtensions()
{
    // Never destroyed: the recovery thread is not joined and may still ask at exit.
    static const auto* const extensions = [] {
        auto* all = new QStringList;
        for (const OutputFormat& format : OutputFormat::offeredValues())
            *all << SettingsMapping::fileExtension(format);
        return all;
    }();
    return *extensions;
}

// Whether the journal entry is one this replacement writes: its two hidden
// files beside the source and named after it, the converted file with the
// extension of an output format (the output's, which need not be the
// source's), the backup with the source's own. Anything else is left alone,
// whatever it names: a line naming another file's hidden files would move
// that file into the source's place, or delete its backup.
bool isOwnReplacement(const JournaledReplacement& r)
{
    const QString folder = QFileInfo(r.source).path();
    const QString sourceName = fileName(r.source);
    return isPlainAbsolute(r.source) && isPlainAbsolute(r.converted) && isPlainAbsolute(r.backup)
        && isReplacementConvertingNameOf(fileName(r.converted), sourceName, outputExtensions())
        && isBackupNameOf(fileName(r.backup), sourceName) && QFileInfo(r.converted).path() == folder
        && QFileInfo(r.backup).path() == folder && r.converted != r.source && r.backup != r.source
        && r.backup != r.converted;
}

enum class Restore { notNeeded, restored, failed };

// The one rule that holds whatever else an entry says: a source's name is
// never left empty while its backup is there. A backup is taken for the
// source's by the name this program gives it alone, beside the source, so
// that no line can move any other file into a free name.
Restore restoreFromBackup(const JournaledReplacement& r)
{
    if (!isPlainAbsolute(r.source) || !isPlainAbsolute(r.backup)
        || QFileInfo(r.backup).path() != QFileInfo(r.source).path()
        || !isBackupNameOf(fileName(r.backup), fileName(r.source))
        || FileOperations::exists(r.source))
        return Restore::notNeeded;
    // The original as it was moved aside: a file, or the link that stood
    // under the source's name.
    struct stat info {
    };
    if (platform::foundation::FileSystemCalls::current().lstat(r.backup, info) != 0
        || !(S_ISREG(info.st_mode) || S_ISLNK(info.st_mode)))
        return Restore::notNeeded;
    if (const auto error = FileOperations::moveNoReplace(r.backup, r.source)) {
        Console::line(QStringLiteral("⚠️ Could not restore %1 from its backup %2: %3")
                          .arg(r.source, r.backup, error->description));
        return Restore::failed;
    }
    Console::line(
        QStringLiteral("↩️ Restored original file after an interrupted replacement: ") + r.source);
    FileOperations::flushFolderOf(r.source);
    return Restore::restored;
}

// What one of the entry's three names holds now: nothing, or a file of a
// size.
struct Seen {
    QString path;
    std::optional<FileIdentity> file;
    qint64 size = -1;
};

Seen seen(const QString& path)
{
    Seen what { path, identityOf(path) };
    if (what.file)
        what.size = sizeOf(path);
    return what;
}

struct Names {
    Seen source;
    Seen backup;
    Seen converted;
};

Names namesNow(const JournaledReplacement& r)
{
    return { seen(r.source), seen(r.backup), seen(r.converted) };
}

// Whether both are there and are one file.
bool same(const std::optional<FileIdentity>& a, const std::optional<FileIdentity>& b)
{
    return a && b && platform::foundation::isSameFile(*a, *b);
}

// Whether the identities recorded as the replacement began tell the files
// apart here: recorded, and at least one of the three names still holds a
// file they name. Where none does (the folder copied back with cp -r, whose
// copies may even be given the numbers the originals freed, a drive that
// numbers its files anew), they tell nothing.
bool identitiesTell(const JournaledReplacement& r, const Names& now)
{
    for (const Seen& name : { now.source, now.backup, now.converted })
        if (same(name.file, r.original) || same(name.file, r.convertedFile))
            return true;
    return false;
}

// Which of the replacement's two files a file is.
enum class Which {
    original,
    converted,
    changed, // neither of the two
    unknown, // nothing tells which of the two it is
};

// What was recorded as the replacement began says of `file`: its identity
// where the identities tell, else its content where the two differed, else
// its size where the two sizes differed (all an older journal recorded).
// Never its date: a camera's clock, a touch or a copy changes that.
Which recordedAs(const JournaledReplacement& r, const Seen& file, bool byIdentity)
{
    if (!file.file)
        return Which::unknown;
    if (byIdentity) {
        if (same(file.file, r.original))
            return Which::original;
        if (same(file.file, r.convertedFile))
            return Which::converted;
    }
    if (!r.originalContent.isEmpty() && !r.convertedContent.isEmpty()
        && r.originalContent != r.convertedContent) {
        const QString content = contentDigest(file.path);
        if (content == r.convertedContent)
            return Which::converted;
        if (content == r.originalContent)
            return Which::original;
        return Which::changed;
    }
    if (r.sourceSize != r.convertedSize) {
        if (file.size == r.convertedSize)
            return Which::converted;
        if (file.size == r.sourceSize)
            return Which::original;
        return Which::changed;
    }
    return byIdentity ? Which::changed : Which::unknown;
}

// Whether the two files hold the same bytes.
bool sameContent(const QString& a, const QString& b)
{
    QFile first(a);
    QFile second(b);
    if (!first.open(QIODevice::ReadOnly) || !second.open(QIODevice::ReadOnly)
        || first.size() != second.size())
        return false;
    constexpr qint64 chunk = 1 << 20;
    while (!first.atEnd()) {
        const QByteArray bytes = first.read(chunk);
        if (bytes.isEmpty() || bytes != second.read(chunk))
            return false;
    }
    return true;
}

// What stands under the source's name after a kill. A hidden name that is a
// second name of the file there is what the hard-link route leaves between
// its two steps, whatever was recorded: linked to the backup, the original;
// the converted file linked to the source's name, the converted one. Else
// what was recorded tells. Else the same two names as two files of one
// content (the folder copied since, cp -r) tell the same; else a backup
// without the converted file, which is left only once the converted file
// has its place. The original under its own name beside the converted file,
// before any name changed, looks just like the two swapped in one step:
// unknown.
Which holderOfSource(const JournaledReplacement& r, const Names& now, bool byIdentity)
{
    if (same(now.backup.file, now.source.file))
        return Which::original;
    if (same(now.converted.file, now.source.file))
        return Which::converted;
    if (const Which recorded = recordedAs(r, now.source, byIdentity); recorded != Which::unknown)
        return recorded;
    if (now.backup.file && sameContent(r.backup, r.source))
        return Which::original;
    if (now.converted.file && sameContent(r.converted, r.source))
        return Which::converted;
    if (now.backup.file && !now.converted.file)
        return Which::converted;
    return Which::unknown;
}

// Whether the hidden file (under the backup's name when `isBackup`, else the
// converted file's) is the other file than the one under the source's name:
// the one the settlement removes. Where nothing was recorded that tells, the
// names do: the backup only ever holds the original, and the converted
// file's name holds the converted file beside the original, or the original
// after the two were swapped in one step.
bool holdsTheOther(const JournaledReplacement& r, Which holder, bool byIdentity,
    const Seen& hidden, bool isBackup)
{
    if (holder != Which::original && holder != Which::converted)
        return false;
    switch (recordedAs(r, hidden, byIdentity)) {
    case Which::original:
        return holder == Which::converted;
    case Which::converted:
        return holder == Which::original;
    case Which::changed:
        return false;
    case Which::unknown:
        break;
    }
    return !isBackup || holder == Which::converted;
}

// Whether the hidden file is a second name of the file under the source's
// name, or holds the same bytes: the hard-link route's two names of one
// file, also after a copy of the folder (cp -r) made them two files. Its
// removal loses nothing.
bool duplicatesSource(
    const JournaledReplacement& r, const Seen& hidden, const QString& path, const Names& now)
{
    return same(hidden.file, now.source.file) || sameContent(path, r.source);
}

QString namesOf(const QStringList& paths)
{
    QStringList names;
    for (const QString& path : paths)
        names << fileName(path);
    return names.join(QStringLiteral(", "));
}

void sayKept(const JournaledReplacement& r, Which holder, const QStringList& kept)
{
    Console::line(QStringLiteral("⚠️ Kept the hidden files of an interrupted replacement of %1 "
                                 "(%2): %3")
                      .arg(r.source,
                          holder == Which::changed
                              ? QStringLiteral("the file there has changed since")
                              : QStringLiteral("it cannot be told which file is the original"),
                          namesOf(kept)));
}

// The source's name holds a file again: what of the backup and the
// converted file stands beside it goes where it is the other file or a
// second name of the one there, and stays otherwise.
Settlement settleBesideSource(const JournaledReplacement& r, const Names& now)
{
    const bool byIdentity = identitiesTell(r, now);
    const Which holder = holderOfSource(r, now, byIdentity);
    QStringList removable;
    QStringList kept;
    bool otherRemoved = false;
    const auto sort = [&](const QString& path, const Seen& hidden, bool isBackup) {
        if (!hidden.file)
            return;
        const bool other = holdsTheOther(r, holder, byIdentity, hidden, isBackup);
        const bool known = holder == Which::original || holder == Which::converted;
        if (other || (known && duplicatesSource(r, hidden, path, now))) {
            removable << path;
            otherRemoved = otherRemoved || other;
        } else {
            kept << path;
        }
    };
    sort(r.backup, now.backup, true);
    sort(r.converted, now.converted, false);
    for (const QString& path : removable)
        if (!removeIfPresent(path))
            return Settlement::kept;
    if (!removable.isEmpty()) {
        const QString name = fileName(r.source);
        if (holder == Which::original)
            Console::line(otherRemoved
                    ? QStringLiteral("🗑️ Removed the converted copy of an interrupted "
                                     "replacement, the original stays: ")
                        + name
                    : QStringLiteral(
                          "🗑️ Removed the backup of an interrupted replacement, the original "
                          "stays: ")
                        + name);
        else
            Console::line(otherRemoved
                    ? QStringLiteral("🗑️ Removed the original of an interrupted replacement, the "
                                     "converted file took its place: ")
                        + name
                    : QStringLiteral("✅ Moved converted file of an interrupted replacement to: ")
                        + r.source);
        FileOperations::flushFolderOf(r.source);
    }
    if (!kept.isEmpty())
        sayKept(r, holder, kept);
    return Settlement::settled;
}

} // namespace

Settlement settleInterruptedReplacement(const JournaledReplacement& r, bool folderIdentified)
{
    const Restore restored = restoreFromBackup(r);
    if (restored == Restore::failed)
        return Settlement::kept;
    if (!isOwnReplacement(r))
        return Settlement::foreign;
    for (const QString& path : { r.source, r.backup, r.converted }) {
        if (isOtherThanFile(path) && !(restored == Restore::restored && path == r.source)) {
            Console::line(QStringLiteral("⚠️ Dropped a journal entry that names something "
                                         "other than a file: ")
                + path);
            return Settlement::dropped;
        }
    }
    const Names now = namesNow(r);

    if (restored == Restore::restored) {
        // Killed between the two renames: the original is back, and the
        // converted file goes, unless what was recorded tells it is another.
        if (now.converted.file) {
            const Which converted = recordedAs(r, now.converted, identitiesTell(r, now));
            if (converted == Which::original || converted == Which::changed) {
                sayKept(r, converted, { r.converted });
                return Settlement::settled;
            }
            removeIfPresent(r.converted);
            FileOperations::flushFolderOf(r.source);
        }
        return Settlement::settled;
    }

    if (!now.source.file) {
        // The source was gone before the replacement began (no backup was
        // made): the complete converted file takes the free name, as the
        // replacement would have done.
        if (now.converted.file) {
            if (!FileOperations::moveNoReplace(r.converted, r.source)) {
                Console::line((same(now.converted.file, r.original)
                                      ? QStringLiteral("↩️ Restored original file after an "
                                                       "interrupted replacement: ")
                                      : QStringLiteral("✅ Moved converted file of an "
                                                       "interrupted replacement to: "))
                    + r.source);
                FileOperations::flushFolderOf(r.source);
            }
            return Settlement::settled;
        }
        // None of the three is there. In the very folder it was recorded in,
        // they are gone for good; where the journal cannot tell (an entry
        // without its folder's identity), the drive may simply be elsewhere.
        if (!folderIdentified) {
            Console::line(QStringLiteral("⏳ Kept the interrupted replacement of %1 for a later "
                                         "launch: none of its files can be found")
                              .arg(r.source));
            return Settlement::kept;
        }
        Console::line(
            QStringLiteral("⚠️ Dropped the interrupted replacement of %1: none of its "
                           "files is there any more")
                .arg(r.source));
        return Settlement::dropped;
    }

    if (!now.backup.file && !now.converted.file)
        return Settlement::settled;
    return settleBesideSource(r, now);
}

void recoverInterrupted(RecoveryJournal& journal)
{
    journal.recoverInterrupted([](const JournaledReplacement& replacement, bool folderIdentified) {
        return settleInterruptedReplacement(replacement, folderIdentified);
    });
}

} // namespace Quorvane::OriginalReplacement
