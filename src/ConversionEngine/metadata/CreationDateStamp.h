#pragma once

#include "platform/foundation/UserDefaults.h"

#include <QDateTime>
#include <QString>

namespace ConversionEngine
{

// The creation date a video output is to be stamped with once it is written,
// kept under "postConversion_creationDate_" + the output's file name between
// the metadata step and the end of the conversion.
class CreationDateStamp
{
public:
    static QString key(const QString& outputPath);

    static bool store(const QString& outputPath, const QDateTime& date,
        platform::foundation::UserDefaults& defaults
        = platform::foundation::UserDefaults::standard());
    // Drops the entry, so a date meant for an earlier output of the same name
    // never lands on another one.
    static void discard(const QString& outputPath,
        platform::foundation::UserDefaults& defaults
        = platform::foundation::UserDefaults::standard());

    // Sets the finished output's creation date (its modification time and the
    // creation-date attribute) from the entry and removes the entry. Without
    // an entry nothing happens; a failure is reported on the console, keeps
    // the entry and does not fail the conversion. True when the date was set.
    static bool stampOutputCreationDate(const QString& outputPath,
        platform::foundation::UserDefaults& defaults
        = platform::foundation::UserDefaults::standard());
};

} // namespace ConversionEngine
