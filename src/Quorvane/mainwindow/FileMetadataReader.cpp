/*
 * Reads a media file's metadata and creation date through platform::media::Asset, and runs such
 * readings on a small thread pool of its own. readMetadataOfFile turns every failure to open into
 * a reading with readable false and an error text; readCreationDateOfFile gives nullopt instead.
 * startMetadataReading queues readMetadataOfFile on metadataReadingPool and returns its future.
 */
#include "Quorvane/mainwindow/FileMetadataReader.h"

#include "platform/media/Asset.h"

#include <QThread>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <exception>

namespace Quorvane
{

using platform::media::Asset;

FileMetadataReading readMetadataOfFile(const QString& path)
{
    FileMetadataReading reading;
    std::shared_ptr<const Asset> asset;
    // Only exceptions derived from std::exception are caught; their what() text, read as UTF-8,
    // becomes the error.
    try {
        asset = Asset::open(path);
    } catch (const std::exception& error) {
        reading.error = QString::fromUtf8(error.what());
        return reading;
    }
    if (!asset) {
        reading.error = QStringLiteral("The file could not be opened.");
        return reading;
    }
    reading.readable = true;
    for (const platform::media::MetadataItem& item : asset->metadata()) {
        const QString key = item.commonKey.value_or(item.identifier);
        // Items with neither a common key nor an identifier are skipped.
        if (key.isEmpty())
            continue;
        reading.metadata.insert(key, item.value);
    }
    reading.creationDate = asset->creationDate();
    return reading;
}

std::optional<QDateTime> readCreationDateOfFile(const QString& path)
{
    try {
        // Any failure, thrown or a null asset, ends in nullopt without a reason.
        if (const std::shared_ptr<const Asset> asset = Asset::open(path))
            return asset->creationDate();
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

QThreadPool& metadataReadingPool()
{
    // Never deleted: a reading may still run while the program ends.
    static QThreadPool* const pool = [] {
        auto* threads = new QThreadPool;
        // Between 2 and 4 threads whatever the machine: 8 ideal threads give 4, 1 gives 2.
        threads->setMaxThreadCount(std::clamp(QThread::idealThreadCount(), 2, 4));
        threads->setObjectName(QStringLiteral("MetadataReadingPool"));
        return threads;
    }();
    return *pool;
}

QFuture<FileMetadataReading> startMetadataReading(const QString& path)
{
    return QtConcurrent::run(&metadataReadingPool(), [path] { return readMetadataOfFile(path); });
}

} // namespace Quorvane
