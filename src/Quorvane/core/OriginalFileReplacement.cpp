#include "Quorvane/core/OriginalFileReplacement.h"

#include "ConversionEngine/errors/ConversionError.h"
#include "Quorvane/core/FileNames.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/FileSystem.h"
#include "platform/foundation/RecoveryFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <optional>
#include <sys/stat.h>
#include <tuple>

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

    const QString backupPath = FileNames::backupPath(inputPath);
    JournalEntry entry(journal,
        { inputPath, convertedPath, backupPath, sizeOf(inputPath), sizeOf(convertedPath) });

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

using platform::foundation::Settlement;

// Whether the journal entry is one this replacement writes: its two hidden
// files beside the source and named after it, with its extension. Anything
// else is left alone, whatever it names: a line naming another file's hidden
// files would move that file into the source's place, or delete its backup.
bool isOwnReplacement(const JournaledReplacement& r)
{
    const QString folder = QFileInfo(r.source).path();
    const QString sourceName = fileName(r.source);
    return isPlainAbsolute(r.source) && isPlainAbsolute(r.converted) && isPlainAbsolute(r.backup)
        && isReplacementConvertingNameOf(fileName(r.converted), sourceName)
        && isBackupNameOf(fileName(r.backup), sourceName) && QFileInfo(r.converted).path() == folder
        && QFileInfo(r.backup).path() == folder && r.converted != r.source && r.backup != r.source
        && r.backup != r.converted;
}

std::optional<struct timespec> modifiedAt(const QString& path)
{
    struct stat info {
    };
    if (platform::foundation::FileSystemCalls::current().stat(path, info) != 0)
        return std::nullopt;
    return info.st_mtim;
}

// Whether the whole file of `size` bytes under the source's name is the
// converted one rather than the original, after a kill. The sizes the two
// had tell, where they differ. Of the same size: a backup is made only by the
// first of the two renames, and the name is taken again only by the second;
// without one (before any rename, or after the swap in one step) the
// converted file, written after the original was last changed, is the newer.
bool holdsConvertedFile(const JournaledReplacement& r, qint64 size)
{
    if (r.sourceSize != r.convertedSize)
        return size == r.convertedSize;
    if (FileOperations::exists(r.backup))
        return true;
    const auto source = modifiedAt(r.source);
    const auto converted = modifiedAt(r.converted);
    return source && converted
        && std::tie(source->tv_sec, source->tv_nsec)
        > std::tie(converted->tv_sec, converted->tv_nsec);
}

} // namespace

Settlement settleInterruptedReplacement(const JournaledReplacement& r, bool folderIdentified)
{
    if (!isOwnReplacement(r))
        return Settlement::foreign;
    for (const QString& path : { r.source, r.backup, r.converted }) {
        if (isOtherThanFile(path)) {
            Console::line(QStringLiteral("⚠️ Dropped a journal entry that names something "
                                         "other than a file: ")
                + path);
            return Settlement::dropped;
        }
    }

    if (!FileOperations::exists(r.source)) {
        // Killed between the two renames: the original is in its backup.
        if (FileOperations::exists(r.backup)) {
            if (const auto error = FileOperations::moveNoReplace(r.backup, r.source)) {
                Console::line(QStringLiteral("⚠️ Could not restore %1 from its backup %2: %3")
                                  .arg(r.source, r.backup, error->description));
                return Settlement::kept;
            }
            Console::line(
                QStringLiteral("↩️ Restored original file after an interrupted replacement: ")
                + r.source);
            removeIfPresent(r.converted);
            FileOperations::flushFolderOf(r.source);
            return Settlement::settled;
        }
        // The source was gone before the replacement began (no backup was
        // made): the complete converted file takes the free name, as the
        // replacement would have done.
        if (FileOperations::exists(r.converted)) {
            if (!FileOperations::moveNoReplace(r.converted, r.source)) {
                Console::line(
                    QStringLiteral("✅ Moved converted file of an interrupted replacement to: ")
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

    if (!FileOperations::exists(r.backup) && !FileOperations::exists(r.converted))
        return Settlement::settled;
    // A whole file stands under the source's name: the original not yet
    // replaced, or the converted file already in place. Whichever it is, the
    // hidden leftovers are the other one and go. A file of another size was
    // put there since: then nothing of this is touched.
    const std::optional<qint64> size = platform::foundation::FileSystem::sizeOf(r.source);
    const bool known = size && (*size == r.sourceSize || *size == r.convertedSize);
    if (!known) {
        Console::line(
            QStringLiteral("⚠️ Kept the hidden files of an interrupted replacement of "
                           "%1 (the file there has changed since): %2, %3")
                .arg(r.source, fileName(r.backup), fileName(r.converted)));
        return Settlement::settled;
    }
    const bool convertedInPlace = holdsConvertedFile(r, *size);
    if (!removeIfPresent(r.backup) || !removeIfPresent(r.converted))
        return Settlement::kept;
    Console::line(convertedInPlace
            ? QStringLiteral("🗑️ Removed the original of an interrupted replacement, the "
                             "converted file took its place: ")
                + fileName(r.source)
            : QStringLiteral(
                  "🗑️ Removed the converted copy of an interrupted replacement, the "
                  "original stays: ")
                + fileName(r.source));
    return Settlement::settled;
}

void recoverInterrupted(RecoveryJournal& journal)
{
    journal.recoverInterrupted([](const JournaledReplacement& replacement, bool folderIdentified) {
        return settleInterruptedReplacement(replacement, folderIdentified);
    });
}

} // namespace Quorvane::OriginalReplacement
