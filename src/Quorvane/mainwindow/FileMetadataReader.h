#pragma once

#include <QDateTime>
#include <QFuture>
#include <QString>
#include <QVariantMap>

#include <optional>

class QThreadPool;

namespace Quorvane
{

// What one reading of an input file's metadata found. Made on a worker
// thread; holds plain values only.
struct FileMetadataReading {
    bool readable = false;
    QString error; // why the file could not be read
    // Each item under its common key, else its identifier, as text; a later
    // item of the same key replaces an earlier one.
    QVariantMap metadata;
    std::optional<QDateTime> creationDate;
};

// Opens the file and reads its metadata items and creation date. Blocking:
// call it off the GUI thread.
FileMetadataReading readMetadataOfFile(const QString& path);

// The file's creation date as its container states it, if any. Blocking.
std::optional<QDateTime> readCreationDateOfFile(const QString& path);

// The threads that read files' metadata: a few of their own, never the global
// pool's. A drop of thousands of files queues a reading per file, and work
// that a conversion waits on must not queue behind them; a few threads at a
// time keep the disk busy without taking every core from a conversion.
QThreadPool& metadataReadingPool();

// readMetadataOfFile(path) on the metadata reading pool.
QFuture<FileMetadataReading> startMetadataReading(const QString& path);

} // namespace Quorvane
