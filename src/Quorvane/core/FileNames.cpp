/*
 * Splits file names into base and extension, joins folders and names, and builds the hidden
 * sibling names an in-place conversion writes beside its input. Temporary and backup names come
 * from one builder and differ only in infix and extension, each with a fresh random tag, so
 * repeated conversions of one input get distinct names. Recognising those names is left to the
 * platform's recovery-file rules.
 */
#include "Quorvane/core/FileNames.h"

#include "platform/foundation/FileSystem.h"
#include "platform/foundation/RecoveryFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUuid>

#include <sys/stat.h>

#include <optional>

namespace Quorvane::FileNames
{

namespace
{

// The leading dot hides the file; for example "/m/song.flac" with "_converting_" and "mp3" gives
// "/m/.song_converting_" + 8 hex digits + ".mp3". With an empty extension the name ends in the
// tag, without a dot.
QString hiddenSibling(const QString& inputPath, const QString& infix, const QString& extension)
{
    const QFileInfo input(inputPath);
    QString name = QStringLiteral(".") + baseName(input.fileName()) + infix + uuidPrefix();
    if (!extension.isEmpty())
        name += QStringLiteral(".") + extension;
    return join(input.path(), name);
}

} // namespace

QString pathExtension(const QString& fileName)
{
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    // A dot at 0 (hidden name) or -1 (no dot at all) both fall under dot <= 0; "a." ends in its
    // dot; "archive.tar.gz" yields "gz".
    if (dot <= 0 || dot == fileName.size() - 1)
        return {};
    return fileName.mid(dot + 1);
}

QString baseName(const QString& fileName)
{
    const QString extension = pathExtension(fileName);
    if (extension.isEmpty())
        return fileName;
    // Drops the extension and its dot: "clip.mov" is 8 characters with a 3-character extension, so
    // left(4) gives "clip".
    return fileName.left(fileName.size() - extension.size() - 1);
}

QString uuidPrefix()
{
    // The 8 characters before the first hyphen of the braceless form are all hex digits.
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().left(8);
}

QString join(const QString& folder, const QString& name)
{
    if (folder.endsWith(QLatin1Char('/')))
        return folder + name;
    return folder + QLatin1Char('/') + name;
}

QString temporaryPath(const QString& inputPath, const QString& extension)
{
    return hiddenSibling(inputPath, QStringLiteral("_converting_"), extension);
}

QString backupPath(const QString& inputPath)
{
    // The extension is taken from the file name alone, so a dot in a folder name such as
    // "/a.b/file" cannot be read as one.
    return hiddenSibling(
        inputPath, QStringLiteral("_backup_"), pathExtension(QFileInfo(inputPath).fileName()));
}

bool isTemporaryName(const QString& fileName)
{
    return platform::foundation::RecoveryFiles::isConvertingName(fileName);
}

bool isBackupName(const QString& fileName)
{
    return platform::foundation::RecoveryFiles::isBackupName(fileName);
}

} // namespace Quorvane::FileNames
