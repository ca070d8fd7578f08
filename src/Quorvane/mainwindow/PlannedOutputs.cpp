/*
 * Works out where each output of a batch will go and whether any output would overwrite its
 * source. FilenameDates supplies the date each name carries. That date comes either from the
 * editor's values at Convert or from the entries earlier edits stored under
 * PendingMetadataWriter's key prefix. outputsAndInputs passes that date, the copied settings and
 * the chosen folder to OutputNaming::outputPath for each file, in list order. anyReplacesItsInput
 * builds on that list, comparing cleaned paths first and asking the disk second.
 */
#include "Quorvane/mainwindow/PlannedOutputs.h"

#include "ConversionEngine/CaseRule.h"
#include "ConversionEngine/SameFile.h"
#include "Quorvane/core/OutputNaming.h"
#include "Quorvane/mainwindow/PendingMetadataWriter.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace Quorvane
{

// Without Keep Original Date, one date is worked out here from the editor's values and every file
// gets it. With it, dateFor picks each file's own date later.
FilenameDates FilenameDates::fromEditor(const QVariantMap& editorValues, bool keepOriginalDate,
    QHash<QString, std::optional<QDateTime>> originals, const QDateTime& now)
{
    FilenameDates dates;
    dates.fromEditor_ = true;
    if (!keepOriginalDate) {
        dates.editorDate_ = OutputNaming::filenameDate(editorValues);
        return dates;
    }
    // Whether a name carries a date at all does not depend on the file.
    QVariantMap withDate = editorValues;
    // Only whether filenameDate then returns a value is kept; the date itself is thrown away.
    withDate.insert(QStringLiteral("creationDate"), now);
    dates.eachKeepsItsOwn_ = OutputNaming::filenameDate(withDate).has_value();
    dates.originals_ = std::move(originals);
    dates.now_ = now;
    return dates;
}

FilenameDates FilenameDates::fromStoredEntries(const platform::foundation::UserDefaults& defaults)
{
    FilenameDates dates;
    const QStringList keys = defaults.keys(PendingMetadataWriter::entryPrefix());
    dates.storedKeys_ = QSet<QString>(keys.cbegin(), keys.cend());
    // The defaults are kept only when at least one entry exists, so with no entries dateFor
    // answers with no date and never looks anything up.
    if (!dates.storedKeys_.isEmpty())
        dates.defaults_ = defaults;
    return dates;
}

std::optional<QDateTime> FilenameDates::dateFor(const QString& inputPath) const
{
    if (fromEditor_) {
        if (!eachKeepsItsOwn_)
            return editorDate_;
        // A path missing from originals, a file read as having no date, and an invalid date all
        // fall back to now_, the time of Convert.
        const std::optional<QDateTime> own = originals_.value(inputPath);
        return own && own->isValid() ? *own : now_;
    }
    // Most files have no entry: only the keys are looked at for them.
    const QString key = PendingMetadataWriter::entryKey(inputPath);
    // No kept defaults, or no key for this file's name: the output name gets no date.
    if (!defaults_ || !storedKeys_.contains(key))
        return std::nullopt;
    const auto entry = defaults_->dictionary(key);
    // An entry that cannot be read as a dictionary gives no date; otherwise naming takes the date
    // from that entry.
    return entry ? OutputNaming::filenameDate(*entry) : std::nullopt;
}

QList<std::pair<QString, QString>> PlannedOutputs::outputsAndInputs() const
{
    QList<std::pair<QString, QString>> pairs;
    pairs.reserve(files.size());
    for (const QString& file : files) {
        // With useSourceDirectory, each output lands beside its own input.
        const QString folder = useSourceDirectory ? QFileInfo(file).path() : outputDirectory;
        pairs.append(
            { OutputNaming::outputPath(file, settings.outputFormat, settings.videoSettings,
                  settings.audioSettings, settings.audioHandling, options, folder, deinterlacing,
                  settings.interlacingHandlingMode, levelTarget, dates.dateFor(file)),
                file });
    }
    return pairs;
}

bool PlannedOutputs::anyReplacesItsInput() const
{
    const QList<std::pair<QString, QString>> pairs = outputsAndInputs();
    const auto samePath = [](const auto& pair) {
        return QDir::cleanPath(pair.first) == QDir::cleanPath(pair.second);
    };
    // The text check runs first. For example, "/a/./b.mov" and "/a/b.mov" clean to the same path.
    // The disk is consulted only when no pair matches this way.
    if (std::any_of(pairs.cbegin(), pairs.cend(), samePath))
        return true;
    // Each folder's case rule is asked of its drive once for the whole list.
    const ConversionEngine::CaseRuleMemory caseRules;
    // Each isSameEntry call may go to the disk, so any_of stops at the first pair that is one
    // file.
    return std::any_of(pairs.cbegin(), pairs.cend(),
        [](const auto& pair) { return ConversionEngine::isSameEntry(pair.first, pair.second); });
}

} // namespace Quorvane
