/*
 * Writes one metadata dictionary for each file into UserDefaults under "pendingMetadata_" plus the
 * file name. Jobs run one at a time, in the order they were stored. store queues a job stamped
 * with the current time. runNext dequeues the next job. If that job keeps original dates, runNext
 * first reads the creation dates not yet known on the metadata-reading pool and caches each
 * result, including the absence of one, in creationDates_. finish then writes the entries, calls
 * the job's done callback and moves on to the next job. busy_ stops a second store from starting a
 * parallel run, and idle is emitted once the queue is empty.
 */
#include "Quorvane/mainwindow/PendingMetadataWriter.h"

#include "ConversionEngine/ConsoleText.h"
#include "Quorvane/core/FileThread.h"
#include "Quorvane/mainwindow/FileMetadataReader.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/UserDefaults.h"

#include <QFileInfo>
#include <QSet>
#include <QtConcurrent/QtConcurrentRun>

namespace Quorvane
{

using platform::foundation::Console;
using platform::foundation::UserDefaults;

namespace
{

// The dictionary as a console line: ["key": value, ...].
QString describeDictionary(const QVariantMap& dictionary)
{
    QStringList entries;
    for (auto it = dictionary.cbegin(); it != dictionary.cend(); ++it) {
        const QVariant& value = it.value();
        QString text;
        // QVariantMap iterates in key order. For example, {"title": "A", "flag": true} prints as
        // ["flag": true, "title": "A"].
        if (value.typeId() == QMetaType::QString)
            text = QLatin1Char('"') + value.toString() + QLatin1Char('"');
        else if (value.typeId() == QMetaType::QDateTime)
            text = ConversionEngine::consoleDate(value.toDateTime());
        else if (value.typeId() == QMetaType::Bool)
            text = value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
        else
            text = value.toString();
        entries.append(QLatin1Char('"') + it.key() + QStringLiteral("\": ") + text);
    }
    return QLatin1Char('[') + entries.join(QStringLiteral(", ")) + QLatin1Char(']');
}

} // namespace

PendingMetadataWriter::PendingMetadataWriter(
    UserDefaults& defaults, DateReader readCreationDate, QObject* parent)
    : QObject(parent)
    , defaults_(defaults)
    , readCreationDate_(std::move(readCreationDate))
{
}

PendingMetadataWriter::~PendingMetadataWriter() = default;

QString PendingMetadataWriter::entryKey(const QString& inputPath)
{
    // Only the file name is used: "/a/clip.mov" gives "pendingMetadata_clip.mov".
    return entryPrefix() + QFileInfo(inputPath).fileName();
}

QString PendingMetadataWriter::entryPrefix()
{
    return QStringLiteral("pendingMetadata_");
}

void PendingMetadataWriter::store(const QStringList& files, const QVariantMap& dictionary,
    bool keepOriginalDates, std::function<void()> done)
{
    jobs_.enqueue(Job {
        files, dictionary, keepOriginalDates, QDateTime::currentDateTime(), std::move(done) });
    // While a job is running, the new job waits; the running chain picks it up from runNext.
    if (!busy_)
        runNext();
}

void PendingMetadataWriter::forgetFile(const QString& path)
{
    if (creationDates_.remove(path))
        emit creationDatesChanged();
}

// nullopt is stored as well, meaning the date was read and none was found, so the file is not read
// again.
void PendingMetadataWriter::rememberCreationDate(const QString& path, std::optional<QDateTime> date)
{
    creationDates_.insert(path, date);
    emit creationDatesChanged();
}

// The outer nullopt means the date was never read; an inner nullopt means it was read and no date
// was found.
std::optional<std::optional<QDateTime>> PendingMetadataWriter::knownCreationDate(
    const QString& path) const
{
    const auto found = creationDates_.constFind(path);
    if (found == creationDates_.cend())
        return std::nullopt;
    return *found;
}

void PendingMetadataWriter::runNext()
{
    if (jobs_.isEmpty()) {
        busy_ = false;
        emit idle();
        return;
    }
    busy_ = true;
    const Job job = jobs_.dequeue();

    QStringList unknown;
    if (job.keepOriginalDates) {
        // `asked` keeps a file listed twice in one job from being read twice.
        QSet<QString> asked;
        for (const QString& file : job.files) {
            if (!creationDates_.contains(file) && !asked.contains(file)) {
                asked.insert(file);
                unknown.append(file);
            }
        }
    }
    // With nothing to read, the job finishes at once. finish calls runNext in turn, so such jobs
    // are handled in a single call chain.
    if (unknown.isEmpty()) {
        finish(job);
        return;
    }

    // Reading dates opens files: never on the GUI thread. Dates that arrive
    // after this writer is gone are dropped with it.
    const DateReader reader = readCreationDate_;
    whenFinished(QtConcurrent::run(&metadataReadingPool(),
                     [reader, unknown] {
                         QList<std::optional<QDateTime>> dates;
                         for (const QString& file : unknown)
                             dates.append(reader(file));
                         return dates;
                     }),
        this, [this, job, unknown](const QFuture<QList<std::optional<QDateTime>>>& read) {
            const QList<std::optional<QDateTime>> dates = read.result();
            for (qsizetype i = 0; i < unknown.size(); ++i)
                creationDates_.insert(unknown[i], dates.value(i));
            emit creationDatesChanged();
            finish(job);
        });
}

void PendingMetadataWriter::finish(const Job& job)
{
    for (const QString& file : job.files) {
        QVariantMap entry = job.dictionary;
        if (job.keepOriginalDates) {
            const std::optional<QDateTime> own = creationDates_.value(file);
            // A file with no valid date gets the time store was called, not the time of writing.
            entry.insert(QStringLiteral("creationDate"), own && own->isValid() ? *own : job.madeAt);
        }
        Console::line(QStringLiteral("Preparing metadata for conversion:"));
        Console::line(QStringLiteral("  File: ") + QFileInfo(file).fileName());
        Console::line(QStringLiteral("  Metadata: ") + describeDictionary(entry));
        // A dictionary that cannot be stored leaves no stale entry behind.
        if (!defaults_.setDictionary(entryKey(file), entry))
            defaults_.remove(entryKey(file));
    }
    // done runs after every file of the job is written and before the next job starts.
    if (job.done)
        job.done();
    runNext();
}

} // namespace Quorvane
