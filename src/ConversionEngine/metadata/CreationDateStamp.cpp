/*
 * Keeps a conversion's creation date in the user defaults between building the output metadata and
 * finishing the output file, then writes it onto that file. store and discard are called while the
 * metadata is built; stampOutputCreationDate runs after the output is written.
 */
#include "ConversionEngine/metadata/CreationDateStamp.h"

#include "ConversionEngine/ConsoleText.h"
#include "ConversionEngine/PathText.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/FileDates.h"

namespace ConversionEngine
{

using platform::foundation::Console;
using platform::foundation::UserDefaults;

QString CreationDateStamp::key(const QString& outputPath)
{
    // The key uses only the last path component, so outputs with the same file name in different
    // folders share one entry.
    return QStringLiteral("postConversion_creationDate_") + lastPathComponent(outputPath);
}

bool CreationDateStamp::store(
    const QString& outputPath, const QDateTime& date, UserDefaults& defaults)
{
    return defaults.setDate(key(outputPath), date);
}

void CreationDateStamp::discard(const QString& outputPath, UserDefaults& defaults)
{
    // Checked first so that an absent entry leads to no remove call at all.
    if (defaults.contains(key(outputPath)))
        defaults.remove(key(outputPath));
}

bool CreationDateStamp::stampOutputCreationDate(const QString& outputPath, UserDefaults& defaults)
{
    // An absent entry yields no date, and the method returns before touching the file.
    const std::optional<QDateTime> date = defaults.date(key(outputPath));
    if (!date)
        return false;
    const platform::foundation::FileDateResult result
        = platform::foundation::setCreationDate(outputPath, *date);
    if (!result) {
        Console::line(QStringLiteral("⚠️ Failed to set file system creation date (CRF): ")
            + result.errorDescription);
        return false;
    }
    Console::line(QStringLiteral("✅ Set file system creation date (CRF): ") + consoleDate(*date));
    defaults.remove(key(outputPath));
    return true;
}

} // namespace ConversionEngine
