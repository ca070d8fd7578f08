#include "Quorvane/mainwindow/ContentView.h"

#include "Quorvane/core/FileNames.h"
#include "Quorvane/core/OutputNaming.h"

#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>

// The bottom bar's preview of the output's name and creation date.

namespace Quorvane
{

namespace
{

// The locale's medium date (e.g. "Mar 1, 2025") and short time: its long
// date without the weekday and with the month abbreviated. `toTheMinute`
// drops the seconds where the locale's short time shows them.
QString mediumDateShortTime(const QDateTime& date, bool toTheMinute)
{
    const QLocale locale;
    QString dateFormat = locale.dateFormat(QLocale::LongFormat);
    dateFormat.remove(QStringLiteral("dddd, "));
    dateFormat.remove(QStringLiteral("dddd "));
    dateFormat.replace(QStringLiteral("MMMM"), QStringLiteral("MMM"));
    QString timeFormat = locale.timeFormat(QLocale::ShortFormat);
    if (toTheMinute)
        timeFormat.remove(QRegularExpression(QStringLiteral("[^Hhm]ss?")));
    return locale.toString(date, dateFormat.trimmed() + QStringLiteral(" ") + timeFormat);
}

} // namespace

QString ContentView::outputPathPreview() const
{
    // What the batch writes for the first file ("example" with none), below
    // the folder it writes into.
    const QString input
        = selectedFiles_.isEmpty() ? QStringLiteral("/example") : selectedFiles_.first();
    const QString folder = outputFolderFor(input);
    const ConversionSettings settings = buildConversionSettings();
    std::optional<ConversionEngine::DeinterlacingSettings> deinterlacing;
    if (settings.interlacingHandlingMode == InterlacingHandlingMode::makeProgressive)
        deinterlacing = ConversionEngine::DeinterlacingSettings { true,
            ConversionEngine::DeinterlacingMethod::yadif, std::nullopt, true };
    const QString path = OutputNaming::outputPath(input, settings.outputFormat,
        settings.videoSettings, settings.audioSettings, settings.audioHandling, buildFileOptions(),
        folder, deinterlacing, settings.interlacingHandlingMode, selectedLevelProcessing_,
        filenameDateFor(selectedFiles_.isEmpty() ? QString() : input));
    return path.mid(FileNames::join(folder, QString()).size());
}

QString ContentView::creationDateSummary(bool toTheMinute) const
{
    // The first listed file stands for the batch, as in the name above.
    const QString first = selectedFiles_.isEmpty() ? QString() : selectedFiles_.first();
    QDateTime date = QDateTime::currentDateTime();
    QString note = QStringLiteral(" (current)");
    if (metadataKeepOriginalDate_) {
        if (const auto original = originalCreationDate(first)) {
            date = *original;
            note = QStringLiteral(" (original)");
        } else {
            note = QStringLiteral(" (no original found, using current)");
        }
    } else if (metadataUseCustomDate_) {
        date = metadataCustomCreationDate_;
        note = QStringLiteral(" (custom)");
    }
    QString summary = mediumDateShortTime(date, toTheMinute) + note;
    if (metadataWriteDateToFilename_) {
        // The date the name really carries: an earlier edit's entry when the
        // editor is closed.
        const QDateTime named = filenameDateFor(first).value_or(date);
        summary += QStringLiteral(" → filename: ")
            + named.toLocalTime().toString(QStringLiteral("yyyy-MM-dd"));
    }
    return summary;
}

QString ContentView::outputFilenamePreview(bool toTheMinute) const
{
    return outputPathPreview() + QStringLiteral("\n📅 Creation Date: ")
        + creationDateSummary(toTheMinute);
}

} // namespace Quorvane
