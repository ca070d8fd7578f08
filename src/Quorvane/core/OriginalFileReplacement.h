#pragma once

#include "Quorvane/core/FileOperations.h"
#include "platform/foundation/RecoveryJournal.h"

#include <QString>

namespace Quorvane::OriginalReplacement
{

// Puts the converted file at `convertedPath` (the hidden temporary file of an
// in-place conversion) in the place of `inputPath`, through a hidden backup
// of the original beside it.
//
// The original name always keeps a complete file: the converted file gets
// the original's permissions (where the drive stores any) and is on disk
// before anything moves; where the file system can, the two files swap
// names in one step, else no move ever replaces what stands at its target
// and, when the converted file cannot take the original's place, the backup
// is moved back. The replacement is in `journal` from before the first name
// changes until it has ended, so a kill at any step is rolled back at the
// next launch; the folder is flushed after the renames, before the entry
// goes. Once the converted file is in place the replacement has succeeded,
// and a backup that cannot be removed is only a warning. Waits on the disk:
// never on the GUI thread.
//
// Throws ConversionError::conversionFailed ("Converted file not found at temp
// location", or "Failed to replace original file: ..."), or a
// platform::media::MediaException with the file system's error when the
// original cannot be moved aside (nothing has changed then).
void replaceOriginalFile(const QString& inputPath, const QString& convertedPath,
    platform::foundation::RecoveryJournal& journal
    = platform::foundation::RecoveryJournal::shared());

// The other half of the replacement: how the next launch settles one that a
// kill interrupted, as the recovery journal found it in the folder it was
// recorded in (its paths moved to where that folder of the same drive is
// now). Whatever else an entry says, a source's name left empty while its
// backup (by the name this program gives it, beside it) is there gets the
// backup back. Otherwise only an entry whose hidden files stand beside the
// source and carry its name, each a different file, is acted on (else:
// foreign); one that names a folder is dropped. Which file stands under the
// source's name is told by a hard link it shares with a hidden name, else by
// the files' identities, contents or sizes, recorded as the replacement
// began, else by which names are there, never by dates; the
// hidden file that is the other one goes, and where nothing tells which is
// which, both stay; each with a console line. With none of its files there
// the entry is dropped with a console line, or kept when the journal could
// not identify the folder.
platform::foundation::Settlement settleInterruptedReplacement(
    const platform::foundation::JournaledReplacement& replacement, bool folderIdentified);

// Settles at launch what killed processes left in `journal`: temporaries and
// replacements. Waits on the disk: never on the GUI thread.
void recoverInterrupted(platform::foundation::RecoveryJournal& journal
    = platform::foundation::RecoveryJournal::shared());

} // namespace Quorvane::OriginalReplacement
