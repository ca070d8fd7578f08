#pragma once

#include <QDateTime>
#include <QString>

#include <ctime>
#include <optional>

namespace platform::foundation
{

// Linux cannot set a file's birth time. A creation date is kept as the file's
// modification time and, where the file system takes user attributes, as this
// attribute (ISO-8601 UTC text with milliseconds, e.g. 2024-05-01T12:34:56.000Z).
inline constexpr char creationDateAttribute[] = "user.org.quorvane.creation_date";

struct FileDateResult {
    bool ok = false;
    int errorCode = 0; // errno of the failing call
    QString errorDescription;
    explicit operator bool() const { return ok; }
};

// The two calls that setting a date makes. Tests substitute a drive that
// reports success and keeps nothing, as some FAT and exFAT drivers do.
class FileTimes
{
public:
    virtual ~FileTimes();

    // utimensat(2) on `path` (following links): access and modification
    // time. 0 or the errno of the failure.
    virtual int setTimes(const QByteArray& path, const struct timespec times[2]) const;
    // The modification time as the drive reads it back, or nothing.
    virtual std::optional<struct timespec> modificationTime(const QByteArray& path) const;

    // The calls in use: the substitute while one is set, else the real ones.
    static const FileTimes& current();
    // `times` must outlive its use; nullptr restores the real calls.
    static void setCurrentForTesting(const FileTimes* times);
};

// Sets the access and modification times of the file at `path` (following
// links) to `date` and records it in the creation-date attribute. Both times
// are set: FAT and exFAT drivers ignore a modification time given alone.
// Succeeds only when the modification time read back is `date`, within the
// two seconds that FAT stores. A file system without user attributes is not
// an error; any other failure is.
FileDateResult setCreationDate(const QString& path, const QDateTime& date);

// The file's creation date: the attribute when it holds a date, else the
// birth time where the file system keeps one, else the modification time.
// Nothing when the file cannot be examined.
std::optional<QDateTime> creationDate(const QString& path);

} // namespace platform::foundation
