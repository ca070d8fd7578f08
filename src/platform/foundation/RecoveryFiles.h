#pragma once

#include <QString>
#include <QStringList>

namespace platform::foundation::RecoveryFiles
{

// What both routes that settle interrupted work (the journal's temporaries
// and an in-place replacement's hidden files) check before they act on a
// recorded path, so that the two can never disagree on what is ours.

// The hidden names this program gives its own files, by file name alone:
// an in-place conversion's temporary ("." + base + "_converting_" + 8 hex
// digits, then the extension if any), its backup ("_backup_" likewise) and a
// writer's unfinished output ("." + name + "." + 6 letters or digits + ".part").
// A name may hold any character a Linux name can (a newline, a tab, a CR):
// only NUL and "/" cannot be in one.
bool isConvertingName(const QString& fileName);
bool isBackupName(const QString& fileName);
bool isPartName(const QString& fileName);

// The same, for the file named `ownerName` that they are made for: its name
// without extension ("." + base + "_converting_" + 8 hex digits + any
// extension), and for a backup its own extension as well ("." + base +
// "_backup_" + 8 hex digits + "." + its extension, or nothing after the
// digits when it has none).
bool isConvertingNameOf(const QString& fileName, const QString& ownerName);
bool isBackupNameOf(const QString& fileName, const QString& ownerName);
// The converted file of an in-place replacement of the file `sourceName`:
// "." + its name without extension + "_converting_" + 8 hex digits + "." +
// one of `extensions` (the output formats' own, as the program writes them).
// The output's extension need not be the source's: take.aif reached as
// take.aiff through a link, or take.WAV as take.wav on a drive that ignores
// case, is replaced through ".take_converting_XXXXXXXX.aiff" or ".wav".
bool isReplacementConvertingNameOf(
    const QString& fileName, const QString& sourceName, const QStringList& extensions);

// An absolute path with nothing to resolve (no "." or ".." parts, no doubled
// or trailing separator), other than the root, and without a NUL.
bool isPlainAbsolute(const QString& path);

// Whether an entry other than a regular file (a folder, a link, a device)
// stands at `path`.
bool isOtherThanFile(const QString& path);

// Deletes `path` if it is there; false, with a console line, when it is
// there and stays.
bool removeIfPresent(const QString& path);

} // namespace platform::foundation::RecoveryFiles
