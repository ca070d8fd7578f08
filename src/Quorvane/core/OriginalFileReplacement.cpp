#include "Quorvane/core/OriginalFileReplacement.h"

#include "ConversionEngine/ConversionError.h"
#include "Quorvane/core/FileNames.h"
#include "platform/foundation/Console.h"

#include <QFileInfo>

namespace Quorvane::OutputNaming
{

using ConversionEngine::ConversionError;
using platform::foundation::Console;

namespace
{

QString fileName(const QString& path)
{
    return QFileInfo(path).fileName();
}

// Drops the converted file and reports why the replacement failed.
[[noreturn]] void fail(FileOperations& files, const QString& convertedPath, const FileError& error,
    const QString& extra = QString())
{
    files.remove(convertedPath); // best effort: the failure below is what counts
    throw ConversionError::conversionFailed(
        QStringLiteral("Failed to replace original file: ") + error.description + extra);
}

} // namespace

void replaceOriginalFile(
    const QString& inputPath, const QString& convertedPath, FileOperations& files)
{
    if (!files.exists(convertedPath))
        throw ConversionError::conversionFailed(
            QStringLiteral("Converted file not found at temp location"));

    // Give the converted file the original's permissions while the original
    // is still untouched, so that a failure here changes nothing.
    if (const auto mode = files.permissions(inputPath)) {
        if (const auto error = files.setPermissions(convertedPath, *mode)) {
            Console::line(QStringLiteral("❌ Failed to copy permissions to converted file: ")
                + error->description);
            fail(files, convertedPath, *error);
        }
    }

    const QString backupPath = FileNames::backupPath(inputPath);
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
            }
        }
        fail(files, convertedPath, *error, kept);
    }
    Console::line(QStringLiteral("✅ Moved converted file to original location"));

    if (!backedUp)
        return;
    if (const auto error = files.remove(backupPath)) {
        // The converted file is in place; a stray backup must not undo that.
        Console::line(QStringLiteral("⚠️ Could not remove backup file ") + fileName(backupPath)
            + QStringLiteral(": ") + error->description);
        return;
    }
    Console::line(QStringLiteral("🗑️ Removed backup file"));
}

} // namespace Quorvane::OutputNaming
