#pragma once

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QQueue>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <optional>

namespace platform::foundation
{
class UserDefaults;
}

namespace Quorvane
{

// Stores the editor's metadata as the hand-off entry of each input file
// ("pendingMetadata_" + file name), one store after another in the order they
// were asked for, so every entry ends with the last edit.
//
// With "Keep Original Date" on, each file's entry carries that file's own
// creation date: dates not known yet are read on a worker thread first, and
// a file without one gets the dictionary's own date (the time of the edit).
class PendingMetadataWriter : public QObject
{
    Q_OBJECT

public:
    using DateReader = std::function<std::optional<QDateTime>(const QString& path)>;

    explicit PendingMetadataWriter(platform::foundation::UserDefaults& defaults,
        DateReader readCreationDate, QObject* parent = nullptr);
    ~PendingMetadataWriter() override;

    static QString entryKey(const QString& inputPath);
    // What every entry's key starts with.
    static QString entryPrefix();

    // Queues one store of `dictionary` for each of `files`, in list order;
    // `done` runs on the GUI thread once they are all stored.
    void store(const QStringList& files, const QVariantMap& dictionary, bool keepOriginalDates,
        std::function<void()> done = {});

    // Forgets what is known of a file (it left the list).
    void forgetFile(const QString& path);
    // A date read elsewhere (the editor's own reading of the file).
    void rememberCreationDate(const QString& path, std::optional<QDateTime> date);

    // A file's own creation date as far as it is known: absent while it has
    // not been read, an absent date when the file has none.
    std::optional<std::optional<QDateTime>> knownCreationDate(const QString& path) const;
    // Every creation date known so far, by path.
    QHash<QString, std::optional<QDateTime>> knownCreationDates() const { return creationDates_; }

    bool isIdle() const { return !busy_ && jobs_.isEmpty(); }

signals:
    void idle();
    // A file's own creation date became known (or was forgotten).
    void creationDatesChanged();

private:
    struct Job {
        QStringList files;
        QVariantMap dictionary;
        bool keepOriginalDates = false;
        QDateTime madeAt; // the date of a file that has none of its own
        std::function<void()> done;
    };

    void runNext();
    void finish(const Job& job);

    platform::foundation::UserDefaults& defaults_;
    DateReader readCreationDate_;
    QQueue<Job> jobs_;
    bool busy_ = false;
    QHash<QString, std::optional<QDateTime>> creationDates_;
};

} // namespace Quorvane
