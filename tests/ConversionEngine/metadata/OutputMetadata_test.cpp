/*
 * Tests how buildOutputMetadata turns the editor's pending dictionary and the source's items into
 * the items written to the output, and what it prints to the console. The pending dictionary is
 * stored in UserDefaults under PendingMetadata::key(input) and read through readSnapshot. A
 * creation date is stored under CreationDateStamp::key(output) until stampOutputCreationDate
 * applies it to the written file. PendingMetadata::removeIfUnchanged deletes the entry only when
 * it still matches the snapshot. The fixture points the standard defaults at a file in a temporary
 * directory, so each test starts with no entries.
 */
#include "ConversionEngine/metadata/CreationDateStamp.h"
#include "ConversionEngine/metadata/OutputMetadata.h"
#include "ConversionEngine/metadata/PendingMetadata.h"
#include "EngineTestSupport.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/FileDates.h"
#include "platform/foundation/UserDefaults.h"
#include "support/TempDir.h"

#include <QDateTime>
#include <QFile>
#include <QTimeZone>

using namespace ConversionEngine;
using platform::foundation::Console;
using platform::foundation::UserDefaults;

namespace ConversionEngine
{
// Lets googletest print an item, its meaning as a number, when a vector comparison fails.
inline void PrintTo(const OutputMetadataItem& item, std::ostream* os)
{
    *os << "{" << item.identifier.toStdString() << ", " << static_cast<int>(item.meaning) << ", "
        << item.value.toString().toStdString() << "}";
}
} // namespace ConversionEngine

namespace
{

// Only the file names matter: the key and the "Input file" console line use the last path
// component.
const QString input = QStringLiteral("/videos/holiday.mov");
const QString output = QStringLiteral("/out/holiday.mp4");

// A fixed UTC moment, so the "+0000" console text and the stored date can be compared exactly.
QDateTime firstOfMay()
{
    return QDateTime(QDate(2024, 5, 1), QTime(12, 34, 56), QTimeZone::utc());
}

class OutputMetadataTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Redirects the standard defaults to this test's own temporary file, so entries written
        // here never reach other tests.
        UserDefaults::setStandardFileForTesting(dir.file(QStringLiteral("defaults.ini")));
    }
    // An empty path restores the normal defaults file before dir is destroyed.
    void TearDown() override { UserDefaults::setStandardFileForTesting(QString()); }

    UserDefaults& defaults() { return UserDefaults::standard(); }

    // The editor's hand-off for `input`, read as a conversion would.
    PendingMetadataSnapshot handOff(const QVariantMap& edited)
    {
        // Writes the entry as the editor would, then reads it back the way a conversion does.
        defaults().setDictionary(PendingMetadata::key(input), edited);
        return PendingMetadata::readSnapshot(input);
    }

    testsupport::TempDir dir;
};

} // namespace

TEST_F(OutputMetadataTest, EditedTextsBecomeCommonAndOwnItems)
{
    // QVariantMap keeps its keys sorted, so the items follow album, albumArtist, artist, comments,
    // composer, genre, title, year; writeToFilename yields no item, which leaves eight.
    const QVariantMap edited = {
        { "title", "Trip" },
        { "artist", "Ann" },
        { "album", "Summer" },
        { "genre", "Travel" },
        { "composer", "Bo" },
        { "comments", "Nice" },
        { "year", qint64(2024) },
        { "albumArtist", "Family" },
        { "writeToFilename", true },
    };
    // Collects the console lines printed while this object lives.
    Console::Capture console;
    const auto items = buildOutputMetadata(handOff(edited), {}, input, output);

    const std::vector<OutputMetadataItem> expected = {
        { "albumName", MetadataMeaning::albumName, "Summer" },
        { "org.quorvane.albumArtist", MetadataMeaning::other, "Family" },
        { "artist", MetadataMeaning::artist, "Ann" },
        { "description", MetadataMeaning::description, "Nice" },
        { "creator", MetadataMeaning::creator, "Bo" },
        { "subject", MetadataMeaning::subject, "Travel" },
        { "title", MetadataMeaning::title, "Trip" },
        { "creationDate", MetadataMeaning::creationDate, "2024" },
    };
    // Vector equality also checks order, identifiers and meanings.
    EXPECT_EQ(items, expected);
    // The "Applied 8" line counts the items returned.
    EXPECT_EQ(console.lines(),
        (QStringList { "🔍 applyMetadataToWriter called for CRF path:", "   Input file: holiday.mov",
            "   ✅ Found pending metadata for CRF path!",
            "   ✅ Applied 8 metadata items to AssetWriter" }));
    // The entry stays until the output has been written.
    EXPECT_TRUE(defaults().contains(PendingMetadata::key(input)));
    // A year alone stores no creation date for the output.
    EXPECT_FALSE(defaults().contains(CreationDateStamp::key(output)));
}

// A year and a creation date both reach the output: the year as the date
// item, the creation date as the container's creation time.
TEST_F(OutputMetadataTest, YearAndCreationDateDoNotReplaceEachOther)
{
    // Keeps only the date and time items, in their original order.
    const auto dateItems = [](const std::vector<OutputMetadataItem>& items) {
        std::vector<OutputMetadataItem> dates;
        for (const auto& item : items) {
            if (item.meaning == MetadataMeaning::creationDate
                || item.meaning == MetadataMeaning::creationTime)
                dates.push_back(item);
        }
        return dates;
    };
    // The edited creation date always comes out as a creationTime item holding the date-time
    // itself.
    const OutputMetadataItem creationTime { "creationTime", MetadataMeaning::creationTime,
        firstOfMay() };

    {
        Console::Capture console;
        // With both a whole-number year and a creation date, the creationTime item comes first and
        // the year alone fills the date item.
        const auto items = buildOutputMetadata(
            handOff({ { "year", qint64(1999) }, { "creationDate", firstOfMay() } }), {}, input,
            output);
        EXPECT_EQ(dateItems(items),
            (std::vector<OutputMetadataItem> {
                creationTime, { "creationDate", MetadataMeaning::creationDate, "1999" } }));
        EXPECT_TRUE(console.contains(QStringLiteral(
            "   📅 Stored creation date for post-conversion: 2024-05-01 12:34:56 +0000")));
        // The creation date is also kept under the output's key, for stamping the file after
        // conversion.
        EXPECT_EQ(defaults().date(CreationDateStamp::key(output)), firstOfMay());
    }

    // Without a usable year the creation date is the date item too.
    for (const QVariant& year :
        { QVariant(), QVariant(QStringLiteral("1999")), QVariant(1999.5) }) {
        // A missing year, a year given as a string, or a fractional year is not used, so the date
        // item takes the creation date in ISO form with "Z".
        SCOPED_TRACE(year.toString().toStdString());
        QVariantMap edited { { "creationDate", firstOfMay() } };
        if (year.isValid())
            edited.insert("year", year);
        const auto items = buildOutputMetadata(handOff(edited), {}, input, output);
        EXPECT_EQ(dateItems(items),
            (std::vector<OutputMetadataItem> { creationTime,
                { "creationDate", MetadataMeaning::creationDate, "2024-05-01T12:34:56Z" } }));
    }

    // A creation date that is not a date gives nothing, and no stamp.
    const auto items
        = buildOutputMetadata(handOff({ { "creationDate", "yesterday" } }), {}, input, output);
    // A string that is not a date-time gives neither item, and no stamp is stored.
    EXPECT_TRUE(items.empty());
    EXPECT_FALSE(defaults().contains(CreationDateStamp::key(output)));
}

TEST_F(OutputMetadataTest, SourceLocationCameraAndExposureItemsAreKept)
{
    // Of these, only the location, make and lens model come through; the old title, GPS
    // coordinates, the valueless exposure, the comment and the entry with no identifier are all
    // dropped.
    const std::vector<SourceMetadataItem> source = {
        { "udta/location", "+48.8577+002.2950/" },
        { "udta/title", "Old title" },
        { "mdta/com.apple.quicktime.make", "Phone" },
        { "udta/GPSCoordinates", "+1+2/" },
        { "mdta/com.apple.quicktime.camera.lens_model", "Wide" },
        { "exif/exposure", QVariant() },
        { "udta/comment", "keep me out" },
        { "", "no identifier" },
    };
    Console::Capture console;
    const auto items = buildOutputMetadata(handOff({ { "title", "New" } }), source, input, output);
    // Kept source items come first, then the edited ones.
    const std::vector<OutputMetadataItem> expected = {
        { "udta/location", MetadataMeaning::other, "+48.8577+002.2950/" },
        { "mdta/com.apple.quicktime.make", MetadataMeaning::other, "Phone" },
        { "mdta/com.apple.quicktime.camera.lens_model", MetadataMeaning::other, "Wide" },
        { "title", MetadataMeaning::title, "New" },
    };
    EXPECT_EQ(items, expected);
    // Each kept source item gets its own "Preserving" line; only the first is checked here.
    EXPECT_TRUE(console.contains(QStringLiteral("   🔄 Preserving metadata: udta/location")));
    EXPECT_TRUE(console.contains(QStringLiteral("   ✅ Applied 4 metadata items to AssetWriter")));
}

TEST_F(OutputMetadataTest, MissingOrUnreadableEntryGivesNoEditedItems)
{
    // A date left by an earlier conversion of the same name is not reused.
    CreationDateStamp::store(output, firstOfMay());
    {
        Console::Capture console;
        const auto items
            = buildOutputMetadata(PendingMetadata::readSnapshot(input), {}, input, output);
        // With no pending entry nothing is edited, and the console stops after the input file
        // line.
        EXPECT_TRUE(items.empty());
        EXPECT_EQ(console.lines(),
            (QStringList {
                "🔍 applyMetadataToWriter called for CRF path:", "   Input file: holiday.mov" }));
        // The stamp stored above for the same output name was removed by buildOutputMetadata, so a
        // stale date cannot be applied.
        EXPECT_FALSE(defaults().contains(CreationDateStamp::key(output)));
    }

    // Raw bytes under the key read back as no dictionary.
    defaults().setData(PendingMetadata::key(input), QByteArray("not a dictionary"));
    const PendingMetadataSnapshot snapshot = PendingMetadata::readSnapshot(input);
    EXPECT_EQ(snapshot.dictionary, std::nullopt);
    const auto items
        = buildOutputMetadata(snapshot, { { "udta/location", "+1+2/" } }, input, output);
    // The source location is still kept when the entry cannot be read.
    EXPECT_EQ(items.size(), 1u);
    // An unreadable snapshot never removes the entry.
    EXPECT_FALSE(PendingMetadata::removeIfUnchanged(snapshot));
    EXPECT_TRUE(defaults().contains(PendingMetadata::key(input)));
}

// The entry goes only once its output exists, and only if the editor has not
// rewritten it meanwhile.
TEST_F(OutputMetadataTest, PendingEntryIsRemovedOnlyWhenUnchanged)
{
    // The key holds only the file name, so same-named inputs in different folders share one entry.
    EXPECT_EQ(
        PendingMetadata::key(QStringLiteral("/a/x.mov")), QStringLiteral("pendingMetadata_x.mov"));
    EXPECT_EQ(
        PendingMetadata::key(QStringLiteral("/b/x.mov")), QStringLiteral("pendingMetadata_x.mov"));

    const QVariantMap first { { "title", "First" }, { "creationDate", firstOfMay() } };
    PendingMetadataSnapshot snapshot = handOff(first);
    ASSERT_TRUE(snapshot.dictionary);
    // A date-time value survives the round trip through the defaults file.
    EXPECT_EQ(snapshot.dictionary->value("creationDate").toDateTime(), firstOfMay());

    // The editor rewrites the entry while the conversion runs; the old snapshot no longer matches,
    // so the new edit is kept.
    defaults().setDictionary(PendingMetadata::key(input), { { "title", "Edited meanwhile" } });
    EXPECT_FALSE(PendingMetadata::removeIfUnchanged(snapshot));
    EXPECT_EQ(
        defaults().dictionary(PendingMetadata::key(input))->value("title"), "Edited meanwhile");

    // A fresh snapshot matches and is removed; a second removal finds nothing and returns false.
    snapshot = PendingMetadata::readSnapshot(input);
    EXPECT_TRUE(PendingMetadata::removeIfUnchanged(snapshot));
    EXPECT_FALSE(defaults().contains(PendingMetadata::key(input)));
    EXPECT_FALSE(PendingMetadata::removeIfUnchanged(PendingMetadata::readSnapshot(input)));
}

TEST_F(OutputMetadataTest, StampSetsTheOutputsCreationDate)
{
    // Stamping needs a real file on disk.
    const QString path = dir.file(QStringLiteral("holiday.mp4"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("movie");
    file.close();

    // Nothing stored: nothing happens.
    {
        Console::Capture console;
        // With no stored date the call returns false and prints nothing.
        EXPECT_FALSE(CreationDateStamp::stampOutputCreationDate(path));
        EXPECT_TRUE(console.lines().isEmpty());
    }

    // Here the output is path itself, so this stores the stamp that the next call applies.
    buildOutputMetadata(handOff({ { "creationDate", firstOfMay() } }), {}, input, path);
    Console::Capture console;
    EXPECT_TRUE(CreationDateStamp::stampOutputCreationDate(path));
    EXPECT_EQ(platform::foundation::creationDate(path), firstOfMay());
    EXPECT_EQ(console.lines(),
        QStringList { "✅ Set file system creation date (CRF): 2024-05-01 12:34:56 +0000" });
    // A successful stamp deletes its stored date.
    EXPECT_FALSE(defaults().contains(CreationDateStamp::key(path)));

    // A failure is reported, keeps the entry and is not an error of the conversion.
    const QString missing = dir.file(QStringLiteral("gone.mp4"));
    CreationDateStamp::store(missing, firstOfMay());
    console.clear();
    // The file is missing: one warning is printed and the stored date stays; only discard deletes
    // it.
    EXPECT_FALSE(CreationDateStamp::stampOutputCreationDate(missing));
    ASSERT_EQ(console.lines().size(), 1);
    EXPECT_TRUE(console.lines().first().startsWith(
        QStringLiteral("⚠️ Failed to set file system creation date (CRF): ")));
    EXPECT_TRUE(defaults().contains(CreationDateStamp::key(missing)));
    CreationDateStamp::discard(missing);
    EXPECT_FALSE(defaults().contains(CreationDateStamp::key(missing)));
}

namespace
{

// A drive whose driver reports success and keeps its own modification time
// (some FAT and exFAT drivers).
class DriveThatIgnoresDates final : public platform::foundation::FileTimes
{
public:
    // Reports success without changing anything, and always reads back a fixed modification time
    // unrelated to the date requested.
    int setTimes(const QByteArray&, const struct timespec[2]) const override { return 0; }
    std::optional<struct timespec> modificationTime(const QByteArray&) const override
    {
        return timespec { 1700000000, 0 };
    }
};

} // namespace

TEST_F(OutputMetadataTest, StampOnADriveThatIgnoresTheDateWarnsAndKeepsTheEntry)
{
    const QString path = dir.file(QStringLiteral("holiday.mp4"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("movie");
    file.close();
    CreationDateStamp::store(path, firstOfMay());

    DriveThatIgnoresDates drive;
    platform::foundation::FileTimes::setCurrentForTesting(&drive);
    Console::Capture console;
    const bool stamped = CreationDateStamp::stampOutputCreationDate(path);
    // The real file times are restored before any assertion, so a failing ASSERT cannot leave the
    // fake drive installed for later tests.
    platform::foundation::FileTimes::setCurrentForTesting(nullptr);

    // Although setTimes reports success, the stamp fails, prints a message that the drive did not
    // keep the date, and keeps the stored date for a later try.
    EXPECT_FALSE(stamped);
    ASSERT_EQ(console.lines().size(), 1) << console.lines().join("\n").toStdString();
    EXPECT_TRUE(console.lines().first().startsWith(QStringLiteral(
        "⚠️ Failed to set file system creation date (CRF): The drive did not keep "
        "the date on “")))
        << console.lines().first().toStdString();
    EXPECT_TRUE(defaults().contains(CreationDateStamp::key(path)));
}
