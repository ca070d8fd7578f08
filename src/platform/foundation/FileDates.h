#pragma once

#include <QDateTime>
#include <QString>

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

// Sets the modification time of the file at `path` (following links) to `date`
// and records it in the creation-date attribute. A file system without user
// attributes is not an error; any other failure is.
FileDateResult setCreationDate(const QString& path, const QDateTime& date);

// The file's creation date: the attribute when it holds a date, else the
// birth time where the file system keeps one, else the modification time.
// Nothing when the file cannot be examined.
std::optional<QDateTime> creationDate(const QString& path);

} // namespace platform::foundation
