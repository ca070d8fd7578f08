// The outputs the overwrite question names off the window's thread: each
// with the date its source gets, from the open editor or from the entries
// earlier edits left.

#include "Quorvane/mainwindow/PendingMetadataWriter.h"
#include "Quorvane/mainwindow/PlannedOutputs.h"
#include "platform/foundation/UserDefaults.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace Quorvane;

namespace
{

// Builds a `QString` from UTF-8 so the non-ASCII names read as written.
QString s(const char* text)
{
    return QString::fromUtf8(text);
}

// Noon in the user's own zone, so the name shows this very day.
QDateTime noon(int year, int month, int day)
{
    return QDateTime(QDate(year, month, day), QTime(12, 0));
}

// An editor-style entry: the date plus whether it goes into the name, which defaults to yes.
QVariantMap dated(const QDateTime& date, bool writeToFilename = true)
{
    return { { s("writeToFilename"), writeToFilename }, { s("creationDate"), date } };
}

// `files` converted to WAV beside themselves, settings not in the name.
PlannedOutputs besideTheirSources(const QStringList& files, const FilenameDates& dates)
{
    PlannedOutputs planned;
    planned.files = files;
    planned.settings.outputFormat = OutputFormat::audio(AudioFormat::wav);
    planned.options.includeSettingsInFilename = false;
    planned.options.createSubfolders = false;
    // Each output goes into its input's folder, which `outputNames` checks for every pair.
    planned.useSourceDirectory = true;
    planned.dates = dates;
    return planned;
}

// Returns the outputs' file names in input order, and fails an expectation for any output outside
// its source's folder.
QStringList outputNames(const QStringList& files, const FilenameDates& dates)
{
    QStringList names;
    for (const auto& [output, input] : besideTheirSources(files, dates).outputsAndInputs()) {
        EXPECT_EQ(QFileInfo(output).path(), QFileInfo(input).path()) << output.toStdString();
        names.append(QFileInfo(output).fileName());
    }
    return names;
}

} // namespace

TEST(PlannedOutputs, EachOutputCarriesTheDateItsSourceGets)
{
    testsupport::TempDir dir;
    const QStringList files { dir.file(s("a.wav")), dir.file(s("b.wav")), dir.file(s("c.wav")) };
    const QDateTime now = noon(2026, 12, 16);

    // The settings file lives in the temp folder, so only the entries written here exist.
    platform::foundation::UserDefaults defaults(dir.file(s("settings.ini")));
    ASSERT_TRUE(
        defaults.setDictionary(PendingMetadataWriter::entryKey(files[0]), dated(noon(2021, 3, 4))));
    // `c`'s entry keeps a date but does not ask for it in the name.
    ASSERT_TRUE(defaults.setDictionary(
        PendingMetadataWriter::entryKey(files[2]), dated(noon(2022, 7, 8), false)));
    const FilenameDates stored = FilenameDates::fromStoredEntries(defaults);

    // `a` has a known original date, `c` is known to have none, and `b` is absent from the map.
    const QHash<QString, std::optional<QDateTime>> originals { { files[0], noon(2020, 5, 6) },
        { files[2], std::nullopt } };

    struct Case {
        const char* name;
        FilenameDates dates;
        QStringList expected;
    };
    // For the keep-original case, `b` (absent) and `c` (nullopt) both fall back to `now`,
    // 2026-12-16. Only `a` gets its original date, 2020-05-06. If writeToFilename is false, no
    // name gets a date, whatever the dates are.
    const Case cases[] = {
        { "no dates", FilenameDates(), { s("a.wav"), s("b.wav"), s("c.wav") } },
        { "stored entries: only the one asking for a date", stored,
            { s("a_2021-03-04.wav"), s("b.wav"), s("c.wav") } },
        { "the editor's one date for all",
            FilenameDates::fromEditor(dated(noon(2024, 2, 3)), false, originals, now),
            { s("a_2024-02-03.wav"), s("b_2024-02-03.wav"), s("c_2024-02-03.wav") } },
        { "the editor keeping each original date, now where none is known",
            FilenameDates::fromEditor(dated(noon(2024, 2, 3)), true, originals, now),
            { s("a_2020-05-06.wav"), s("b_2026-12-16.wav"), s("c_2026-12-16.wav") } },
        { "the editor not writing dates into names",
            FilenameDates::fromEditor(dated(noon(2024, 2, 3), false), true, originals, now),
            { s("a.wav"), s("b.wav"), s("c.wav") } },
    };
    // Each case builds the outputs for all three files and compares names in order.
    for (const Case& c : cases)
        EXPECT_EQ(outputNames(files, c.dates), c.expected) << c.name;
}

// A dated name keeps an output off its source; the others replace theirs.
TEST(PlannedOutputs, OnlyAnUndatedOutputBesideItsSourceReplacesIt)
{
    testsupport::TempDir dir;
    const QString a = dir.file(s("a.wav"));
    const QString b = dir.file(s("b.wav"));
    for (const QString& file : { a, b }) {
        // Opening for writing creates both sources as empty files.
        QFile made(file);
        ASSERT_TRUE(made.open(QIODevice::WriteOnly));
    }
    platform::foundation::UserDefaults defaults(dir.file(s("settings.ini")));
    ASSERT_TRUE(
        defaults.setDictionary(PendingMetadataWriter::entryKey(a), dated(noon(2021, 3, 4))));

    const FilenameDates stored = FilenameDates::fromStoredEntries(defaults);
    // `a`'s output is `a_2021-03-04.wav`, not `a.wav`, so it replaces nothing.
    EXPECT_FALSE(besideTheirSources({ a }, stored).anyReplacesItsInput());
    // `b` has no entry, so its output is `b.wav`, the same path as its source.
    EXPECT_TRUE(besideTheirSources({ a, b }, stored).anyReplacesItsInput());
}
