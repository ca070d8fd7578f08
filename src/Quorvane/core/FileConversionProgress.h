#pragma once

#include "Quorvane/core/FileConversionStatus.h"

#include <QDateTime>
#include <QMetaType>
#include <QString>
#include <QUuid>

#include <cstdint>
#include <optional>

namespace Quorvane
{

// One file's record in the batch bookkeeping. `id` and `inputFile` are fixed
// when the record is made; the bookkeeping fills in the rest as the file
// goes.
struct FileConversionProgress {
    // A pending record for `inputFile` with a fresh id.
    explicit FileConversionProgress(QString inputFile);
    FileConversionProgress() = default; // an empty record, for containers only

    QUuid id;
    QString inputFile;
    std::optional<QString> outputFile; // set on completion
    FileConversionStatus status;
    double progress = 0; // the file's own progress, 0...1
    std::optional<double> timeRemaining; // seconds
    double processingSpeed = 0; // MB/s: mebibytes of input per second
    int64_t outputSize = 0; // bytes of the finished output
    // Bytes of the input, read once off the window's thread and handed to
    // the bookkeeping; 0 until then, and for an input that cannot be read.
    int64_t inputSize = 0;
    std::optional<QDateTime> startTime; // first progress value
    std::optional<QDateTime> endTime; // completion or failure

    // The input's last path component.
    QString fileName() const;
    // The input's size in bytes: the stored `inputSize` (reads no disk, so
    // views may ask while painting).
    int64_t fileSize() const { return inputSize; }
    // Seconds from the start to the end, or to `now` while the file has not
    // ended; none before the file has started.
    std::optional<double> elapsedTime(const QDateTime& now) const;
    bool isActive() const { return status.isProcessing(); }

    bool operator==(const FileConversionProgress&) const = default;
};

// The size in bytes of the file at `path` as the file system reports it, or
// none when it cannot be read. Waits on the drive: not on the window's thread.
std::optional<int64_t> fileSizeOnDisk(const QString& path);

} // namespace Quorvane

Q_DECLARE_METATYPE(Quorvane::FileConversionProgress)
