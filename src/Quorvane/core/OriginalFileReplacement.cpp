#include "Quorvane/core/OriginalFileReplacement.h"

#include "ConversionEngine/ConversionError.h"
#include "Quorvane/core/FileNames.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/FileSystem.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>

namespace Quorvane::OutputNaming
{

using ConversionEngine::ConversionError;
using platform::foundation::Console;
using platform::foundation::JournaledReplacement;
using platform::foundation::RecoveryJournal;

namespace
{

QString fileName(const QString& path)
{
    return QFileInfo(path).fileName();
}

qint64 sizeOf(const QString& path)
{
    return platform::foundation::FileSystem::sizeOf(path).value_or(-1);
}

// Drops the converted file and reports why the replacement failed.
[[noreturn]] void fail(FileOperations& files, const QString& convertedPath, const FileError& error,
    const QString& extra = QString())
{
    files.remove(convertedPath); // best effort: the failure below is what counts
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
void flushNames(FileOperations& files, const QString& inputPath, JournalEntry& entry)
{
    if (const auto error = files.flushFolderOf(inputPath)) {
        Console::line(QStringLiteral("⚠️ Could not write the folder of ") + fileName(inputPath)
            + QStringLiteral(" to disk: ") + error->description);
        entry.keepForNextLaunch();
    }
}

void removeBackup(FileOperations& files, const QString& backupPath, JournalEntry& entry)
{
    if (const auto error = files.remove(backupPath)) {
        // The converted file is in place; a stray backup must not undo that.
        Console::line(QStringLiteral("⚠️ Could not remove backup file ") + fileName(backupPath)
            + QStringLiteral(": ") + error->description);
        entry.keepForNextLaunch(); // which removes it
        return;
    }
    Console::line(QStringLiteral("🗑️ Removed backup file"));
}

} // namespace

void replaceOriginalFile(const QString& inputPath, const QString& convertedPath,
    FileOperations& files, RecoveryJournal& journal)
{
    if (!files.exists(convertedPath))
        throw ConversionError::conversionFailed(
            QStringLiteral("Converted file not found at temp location"));

    // Give the converted file the original's permissions while the original
    // is still untouched, so that a failure here changes nothing. A drive
    // that keeps no permissions has nothing to give.
    if (const auto mode = files.permissions(inputPath)) {
        if (const auto error = files.setPermissions(convertedPath, *mode)) {
            if (!permissionsNotStored(*error)) {
                Console::line(QStringLiteral("❌ Failed to copy permissions to converted file: ")
                    + error->description);
                fail(files, convertedPath, *error);
            }
            Console::line(
                QStringLiteral("⚠️ Permissions not copied, the drive does not store them: ")
                + error->description);
        }
    }
    // On disk before it takes the original's name: a power cut just after
    // must not leave an empty file there.
    if (const auto error = files.flushToDisk(convertedPath)) {
        Console::line(
            QStringLiteral("❌ Failed to write converted file to disk: ") + error->description);
        fail(files, convertedPath, *error);
    }

    const QString backupPath = FileNames::backupPath(inputPath);
    JournalEntry entry(journal,
        { inputPath, convertedPath, backupPath, sizeOf(inputPath), sizeOf(convertedPath) });

    // Where the file system can, both names change in one step: no moment
    // without a file under the original's name.
    if (files.exists(inputPath) && !files.exchange(convertedPath, inputPath)) {
        // The original is now under the temporary's hidden name, and goes
        // from there.
        Console::line(QStringLiteral("✅ Moved converted file to original location"));
        removeBackup(files, convertedPath, entry);
        flushNames(files, inputPath, entry);
        return;
    }

    // Otherwise in two renames, through the backup.
    bool backedUp = false;
    if (files.exists(inputPath)) {
        if (const auto error = files.moveNoReplace(inputPath, backupPath))
            throw platform::media::MediaException(*error);
        backedUp = true;
        Console::line(QStringLiteral("📦 Moved original to backup: ") + fileName(backupPath));
    }

    if (const auto error = files.moveNoReplace(convertedPath, inputPath)) {
        Console::line(QStringLiteral("❌ Failed to move converted file, restoring backup: ")
            + error->description);
        QString kept;
        if (backedUp) {
            if (const auto restoreError = files.moveNoReplace(backupPath, inputPath)) {
                // Never delete the only copy of the original: say where it is.
                Console::line(QStringLiteral("⚠️ Could not restore the original: ")
                    + restoreError->description);
                kept = QStringLiteral(" The original file is kept as \"%1\".")
                           .arg(fileName(backupPath));
                entry.keepForNextLaunch();
            }
        }
        fail(files, convertedPath, *error, kept);
    }
    Console::line(QStringLiteral("✅ Moved converted file to original location"));

    if (backedUp)
        removeBackup(files, backupPath, entry);
    flushNames(files, inputPath, entry);
}

} // namespace Quorvane::OutputNaming
