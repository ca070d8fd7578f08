// The metadata of video outputs: the source's kept items, the editor's
// hand-off written in, the year and the creation date, the file's creation
// date, and when the hand-off entry is removed.
#include "VideoConverterTestSupport.h"

#include "ConversionEngine/metadata/CreationDateStamp.h"
#include "ConversionEngine/metadata/PendingMetadata.h"
#include "platform/foundation/FileDates.h"

#include <QTimeZone>

using namespace videotest;
using platform::foundation::UserDefaults;
using testsupport::VideoFixtureOptions;

namespace
{

// A fixed UTC instant, used both as the handed-off creation date and as the expected file date, so
// the comparisons below can be exact to the second.
QDateTime firstOfMay()
{
    return QDateTime(QDate(2024, 5, 1), QTime(12, 34, 56), QTimeZone::utc());
}

class VideoConverterMetadataTest : public VideoConverterTest
{
protected:
    // Makes a 160×90 MOV source of 0.2 s through the fixture's source(). Optional tags are written
    // into it so tests can check which of the source's items reach the output.
    QString clip(const QString& name, testsupport::FixtureTags tags = {})
    {
        VideoFixtureOptions options;
        options.width = 160;
        options.height = 90;
        options.durationSeconds = 0.2;
        options.container = testsupport::VideoContainer::Mov;
        options.tags = std::move(tags);
        return source(name, options);
    }

    // Stores the edits under the per-input key from PendingMetadata::key. This is the entry the
    // converter is expected to read. Asserting on the write stops the test if the store fails,
    // instead of reporting a misleading metadata mismatch later.
    void handOff(const QString& input, const QVariantMap& edited)
    {
        ASSERT_TRUE(UserDefaults::standard().setDictionary(PendingMetadata::key(input), edited));
    }

    // Checks only that the key exists, not what it holds. It is therefore true both for a
    // dictionary and for the raw bytes stored by the unreadable-entry test.
    bool hasPendingEntry(const QString& input)
    {
        return UserDefaults::standard().contains(PendingMetadata::key(input));
    }
};

TEST_F(VideoConverterMetadataTest, EditedItemsAreWrittenAndTheFileGetsItsCreationDate)
{
    const QString input = clip(QStringLiteral("holiday.mov"));
    // The hand-off mixes strings, an integer year, a date and a boolean. Of these, writeToFilename
    // is checked below never to appear among the output tags.
    handOff(input,
        { { QStringLiteral("title"), QStringLiteral("Holiday") },
            { QStringLiteral("artist"), QStringLiteral("Ann") },
            { QStringLiteral("album"), QStringLiteral("Trips") },
            { QStringLiteral("genre"), QStringLiteral("Travel") },
            { QStringLiteral("composer"), QStringLiteral("Bo") },
            { QStringLiteral("comments"), QStringLiteral("Sunny") },
            { QStringLiteral("year"), qint64(1999) },
            { QStringLiteral("albumArtist"), QStringLiteral("Cy") },
            { QStringLiteral("creationDate"), firstOfMay() },
            { QStringLiteral("writeToFilename"), true } });

    // The same input goes to MOV and then to MP4. Both passes check title, date and creation time,
    // but only the MOV pass checks the other items.
    for (const VideoFormat container : { VideoFormat::mov, VideoFormat::mp4 }) {
        SCOPED_TRACE(rawValue(container).toStdString());
        const QString output = dir.file(QStringLiteral("holiday-out.") + fileExtension(container));
        if (container == VideoFormat::mp4) // the first conversion used the entry up
            handOff(input,
                { { QStringLiteral("year"), qint64(1999) },
                    { QStringLiteral("title"), QStringLiteral("Holiday") },
                    { QStringLiteral("creationDate"), firstOfMay() } });
        const std::exception_ptr failure
            = convert(input, output, videoSettings(container, VideoCodec::h264));
        ASSERT_FALSE(failure) << describe(failure).toStdString();

        const testsupport::Tags tags = testsupport::probe(output).tags;
        EXPECT_EQ(tags.value(QStringLiteral("title")), QStringLiteral("Holiday"));
        EXPECT_EQ(tags.value(QStringLiteral("date")), QStringLiteral("1999"))
            << "the year stays the date tag";
        // Only the first 19 characters are compared, so any fraction of a second or zone suffix
        // the container adds after "2024-05-01T12:34:56" is ignored.
        EXPECT_EQ(tags.value(QStringLiteral("creation_time")).left(19),
            QStringLiteral("2024-05-01T12:34:56"))
            << "the creation date is the container's creation time";
        if (container == VideoFormat::mov) {
            EXPECT_EQ(tags.value(QStringLiteral("artist")), QStringLiteral("Ann"));
            EXPECT_EQ(tags.value(QStringLiteral("album")), QStringLiteral("Trips"));
            EXPECT_EQ(tags.value(QStringLiteral("genre")), QStringLiteral("Travel"));
            EXPECT_EQ(tags.value(QStringLiteral("composer")), QStringLiteral("Bo"));
            EXPECT_EQ(tags.value(QStringLiteral("comment")), QStringLiteral("Sunny"));
            EXPECT_EQ(tags.value(QStringLiteral("org.quorvane.albumArtist")), QStringLiteral("Cy"));
            EXPECT_FALSE(tags.contains(QStringLiteral("org.quorvane.writeToFilename")));
        }

        // The output's file-system creation date must equal firstOfMay. The CreationDateStamp
        // entry for the output must be gone after success, so no stamp is left behind in the
        // defaults.
        EXPECT_EQ(platform::foundation::creationDate(output), firstOfMay());
        EXPECT_FALSE(hasPendingEntry(input)) << "used up after success";
        EXPECT_FALSE(UserDefaults::standard().contains(CreationDateStamp::key(output)));
    }
}

// With only a creation date handed off, the date tag takes the full stamp with a trailing Z,
// 2024-05-01T12:34:56Z, while creation_time still starts with the same 19 characters.
TEST_F(VideoConverterMetadataTest, WithoutAYearTheCreationDateIsAlsoTheDateTag)
{
    const QString input = clip(QStringLiteral("party.mov"));
    handOff(input, { { QStringLiteral("creationDate"), firstOfMay() } });
    const QString output = dir.file(QStringLiteral("party.mp4"));
    // convert returns an exception_ptr, so ASSERT_FALSE means no exception was raised; the default
    // settings are used here.
    ASSERT_FALSE(convert(input, output));
    const testsupport::Tags tags = testsupport::probe(output).tags;
    EXPECT_EQ(tags.value(QStringLiteral("date")), QStringLiteral("2024-05-01T12:34:56Z"));
    EXPECT_EQ(tags.value(QStringLiteral("creation_time")).left(19),
        QStringLiteral("2024-05-01T12:34:56"));
}

TEST_F(VideoConverterMetadataTest, LocationAndCameraItemsOfTheSourceAreKept)
{
    // The source carries location, make and model items alongside a title and a comment. With no
    // hand-off entry, only the first three are expected in the output.
    const QString input = clip(QStringLiteral("camera.mov"),
        { { "location", "+48.8577+002.2950/" }, { "com.apple.quicktime.make", "Acme" },
            { "com.apple.quicktime.model", "Snap 3" }, { "title", "Old title" },
            { "comment", "Old comment" } });
    const QString output = dir.file(QStringLiteral("camera-out.mov"));
    ASSERT_FALSE(convert(input, output));
    const testsupport::Tags tags = testsupport::probe(output).tags;
    EXPECT_EQ(tags.value(QStringLiteral("location")), QStringLiteral("+48.8577+002.2950/"));
    EXPECT_EQ(tags.value(QStringLiteral("com.apple.quicktime.make")), QStringLiteral("Acme"));
    EXPECT_EQ(tags.value(QStringLiteral("com.apple.quicktime.model")), QStringLiteral("Snap 3"));
    // The source's own title and comment are not carried over, so absent hand-off data does not
    // fall back to them.
    EXPECT_FALSE(tags.contains(QStringLiteral("title")));
    EXPECT_FALSE(tags.contains(QStringLiteral("comment")));
}

TEST_F(VideoConverterMetadataTest, TheEntryIsKeptWhenRewrittenMeanwhileOrWhenTheConversionFails)
{
    // Rewritten by the editor while converting: the output has what was read
    // at the start, and the newer edit stays for the next conversion.
    const QString input = clip(QStringLiteral("edit.mov"));
    handOff(input, { { QStringLiteral("title"), QStringLiteral("First") } });
    const QString output = dir.file(QStringLiteral("edit.mp4"));
    // start returns a future while the conversion is still running, so the following handOff
    // rewrites the entry mid-conversion. The output gets "First" and the entry still holds
    // "Second" afterwards.
    QFuture<void> future = start(input, output);
    handOff(input, { { QStringLiteral("title"), QStringLiteral("Second") } });
    waitFor(future);
    ASSERT_FALSE(failureOf(future));
    EXPECT_EQ(
        testsupport::probe(output).tags.value(QStringLiteral("title")), QStringLiteral("First"));
    ASSERT_TRUE(hasPendingEntry(input));
    EXPECT_EQ(UserDefaults::standard()
                  .dictionary(PendingMetadata::key(input))
                  ->value(QStringLiteral("title")),
        QStringLiteral("Second"));

    // A failed conversion keeps the edits for a retry.
    VideoFixtureOptions options;
    options.fastStart = true; // the header survives the cut, the media data does not
    const QString broken = source(QStringLiteral("broken.mov"), options);
    // The cut leaves the header readable but drops the media data. convert is then expected to
    // return a failure, and the hand-off entry must survive it.
    testsupport::truncateBeforeMediaData(broken);
    handOff(broken, { { QStringLiteral("title"), QStringLiteral("Keep me") } });
    EXPECT_TRUE(convert(broken, dir.file(QStringLiteral("broken.mp4"))));
    EXPECT_TRUE(hasPendingEntry(broken));
}

TEST_F(VideoConverterMetadataTest, AnUnreadableEntryStaysAndAddsNothing)
{
    const QString input = clip(QStringLiteral("garbled.mov"));
    // setData stores raw bytes rather than a dictionary, so the entry cannot be read as edits. The
    // conversion must still succeed, leave the entry in place and add no title.
    ASSERT_TRUE(UserDefaults::standard().setData(
        PendingMetadata::key(input), QByteArray("\x01\x02garbage")));
    const QString output = dir.file(QStringLiteral("garbled.mp4"));
    ASSERT_FALSE(convert(input, output));
    EXPECT_TRUE(hasPendingEntry(input));
    EXPECT_FALSE(testsupport::probe(output).tags.contains(QStringLiteral("title")));
}

} // namespace
