#pragma once

#include <QString>

namespace Quorvane
{

// File-name rules shared by the output names and the hidden files of an
// in-place replacement.
namespace FileNames
{

// The extension of a file name: the text after its last dot. A name whose
// only dot is its first character (".mp3"), or that ends in a dot, has none.
QString pathExtension(const QString& fileName);

// The file name without its extension (".mp3" stays ".mp3").
QString baseName(const QString& fileName);

// The first 8 characters of a new UUID's upper-case text: 8 hex digits.
QString uuidPrefix();

// `folder` + "/" + `name`, without doubling a separator.
QString join(const QString& folder, const QString& name);

// The hidden file beside `inputPath` that an in-place conversion writes:
// "." + base + "_converting_" + 8 hex digits + "." + `extension`.
QString temporaryPath(const QString& inputPath, const QString& extension);

// The hidden file beside `inputPath` that holds the original while it is
// replaced: "." + base + "_backup_" + 8 hex digits + "." + the input's own
// extension (no dot when it has none).
QString backupPath(const QString& inputPath);

// Whether `fileName` has the form temporaryPath or backupPath gives: what
// recovery may touch as an in-place conversion's own hidden files.
bool isTemporaryName(const QString& fileName);
bool isBackupName(const QString& fileName);

} // namespace FileNames

} // namespace Quorvane
