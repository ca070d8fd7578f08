/*
 * Builds fresh file records, derives a record's file name and elapsed time, and reads a file's
 * size through the platform's file-system calls.
 */
#include "Quorvane/core/FileConversionProgress.h"

#include "platform/foundation/FileSystem.h"

#include <QFileInfo>

#include <sys/stat.h>

namespace Quorvane
{

// Each record made this way gets a new random id, so two records for the same input path still
// differ.
FileConversionProgress::FileConversionProgress(QString inputFile)
    : id(QUuid::createUuid())
    , inputFile(std::move(inputFile))
{
}

QString FileConversionProgress::fileName() const
{
    return QFileInfo(inputFile).fileName();
}

std::optional<double> FileConversionProgress::elapsedTime(const QDateTime& now) const
{
    if (!startTime)
        return std::nullopt;
    // A record that has ended measures to its end time, and one still running measures to `now`.
    // E.g. a start of 10:00:00.000 with no end and now 10:00:02.500 gives 2500 ms, so 2.5 s.
    const QDateTime end = endTime.value_or(now);
    return static_cast<double>(startTime->msecsTo(end)) / 1000.0;
}

std::optional<int64_t> fileSizeOnDisk(const QString& path)
{
    // Asked afresh every time: the size of a file being written keeps changing.
    struct stat info {
    };
    // An empty path gives none without calling stat; a nonzero stat result also gives none.
    if (path.isEmpty() || platform::foundation::FileSystemCalls::current().stat(path, info) != 0)
        return std::nullopt;
    return static_cast<int64_t>(info.st_size);
}

} // namespace Quorvane
