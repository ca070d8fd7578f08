// The metadata editor: reading an added file into it, the hand-off entries
// its edits leave for the engine, the panel's controls, and the two ends
// meeting in a real video conversion.
#include "MainWindowTestSupport.h"

#include "Quorvane/mainwindow/MetadataEditorPanel.h"
#include "Quorvane/mainwindow/PendingMetadataWriter.h"
#include "platform/foundation/Console.h"
#include "support/MediaFixtures.h"
#include "support/MediaProbe.h"

#include <QAccessible>
#include <QAccessibleEditableTextInterface>
#include <QCheckBox>
#include <QDateTimeEdit>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>
#include <QTimeZone>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <future>

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Quorvane;
using mainwindowtest::ModelFixture;
using platform::foundation::Console;

namespace
{

QDateTime utc(int year, int month, int day)
{
    return QDateTime(QDate(year, month, day), QTime(10, 0, 0), QTimeZone::utc());
}

QString taggedClip(const QString& path, testsupport::FixtureTags tags)
{
    testsupport::VideoFixtureOptions options;
    options.container = testsupport::VideoContainer::Mov;
    options.durationSeconds = 0.2;
    options.tags = std::move(tags);
    return testsupport::makeVideoFile(path, options);
}

QString plainWav(const QString& path)
{
    testsupport::AudioFixtureOptions options;
    options.durationSeconds = 0.1;
    return testsupport::makeAudioFile(path, options);
}

bool waitForStores(ContentView& model)
{
    return QTest::qWaitFor([&] { return !model.isStoringPendingMetadata(); }, 10000);
}

std::optional<QVariantMap> entryOf(ModelFixture& fixture, const QString& file)
{
    return fixture.defaults.dictionary(PendingMetadataWriter::entryKey(file));
}

} // namespace

// Reading a file replaces every field. Title and artist take the file's tags, while album, year
// and comments typed beforehand come back empty, even though the clip also carries album, date,
// comment and other tags.
TEST(MetadataReading, FillsTitleAndArtistAndEmptiesTheOtherFields)
{
    ModelFixture fixture;
    ContentView& model = *fixture.model;
    const QString clip = taggedClip(fixture.dir.file(QStringLiteral("clip.MOV")),
        { { "title", "T" }, { "artist", "A" }, { "album", "Al" }, { "genre", "G" },
            { "date", "1999" }, { "composer", "C" }, { "album_artist", "AA" }, { "comment", "Co" },
            { "creation_time", "2021-03-04T05:06:07Z" } });
    // Pre-filled values show that the reading clears fields rather than leaving earlier text in
    // place.
    model.setMetadataAlbum(QStringLiteral("old"));
    model.setMetadataYear(QStringLiteral("2000"));
    model.setMetadataComments(QStringLiteral("old"));

    Console::Capture console;
    model.readFileMetadata(clip);
    EXPECT_TRUE(console.contains(QStringLiteral("Reading metadata from: clip.MOV")));
    // A new fixture starts with an empty detectedFileFormat, so the label becoming non-empty is
    // the signal that the reading has ended.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model.detectedFileFormat().isEmpty(); }, 10000));

    EXPECT_EQ(model.metadataTitle(), QStringLiteral("T"));
    EXPECT_EQ(model.metadataArtist(), QStringLiteral("A"));
    // These six fields stay empty although the clip holds matching tags. The streamed value names
    // any field that kept text when the check fails.
    for (const QString& emptied :
        { model.metadataAlbum(), model.metadataGenre(), model.metadataYear(),
            model.metadataComposer(), model.metadataAlbumArtist(), model.metadataComments() })
        EXPECT_TRUE(emptied.isEmpty()) << emptied.toStdString();
    EXPECT_EQ(model.detectedFileFormat(), QStringLiteral("QuickTime Video"));
    // The raw creation_time tag "2021-03-04T05:06:07Z" must come back under the creationDate key
    // as a UTC QDateTime with the same instant.
    EXPECT_EQ(model.currentFileMetadata().value(QStringLiteral("creationDate")).toDateTime(),
        QDateTime(QDate(2021, 3, 4), QTime(5, 6, 7), QTimeZone::utc()));
    EXPECT_TRUE(
        console.contains(QStringLiteral("✅ Found asset creation date: 2021-03-04 05:06:07 +0000")));
    EXPECT_TRUE(console.contains(QStringLiteral("Detected format: QuickTime Video")));
}

// Readings have threads of their own, so a drop's thousands of them leave the
// global pool to others: with its threads all taken (and more work queued
// behind them), a reading still ends.
TEST(MetadataReading, NeedsNoThreadOfTheGlobalPool)
{
    ModelFixture fixture;
    ContentView& model = *fixture.model;
    const QString clip
        = taggedClip(fixture.dir.file(QStringLiteral("clip.MOV")), { { "title", "T" } });

    // Starts twice maxThreadCount tasks that all wait on one future. Every pool thread ends up
    // busy, and the other half of the tasks sit queued behind them.
    QThreadPool& global = *QThreadPool::globalInstance();
    std::promise<void> release;
    // A shared_future is used so that each lambda holds its own copy and all of them wait on the
    // single release below.
    const std::shared_future<void> released = release.get_future().share();
    std::atomic<int> blocked { 0 };
    for (int i = 0; i < 2 * global.maxThreadCount(); ++i)
        global.start([released, &blocked] {
            ++blocked;
            released.wait();
        });
    // Waits until at least maxThreadCount tasks are running, so no idle pool thread is left when
    // the reading starts.
    ASSERT_TRUE(QTest::qWaitFor([&] { return blocked >= global.maxThreadCount(); }, 10000));

    model.readFileMetadata(clip);
    // The result is kept and not asserted here. The pool is then released and drained even when
    // the reading never ends; an early return would leave the global pool blocked for the tests
    // that follow.
    const bool read = QTest::qWaitFor([&] { return !model.detectedFileFormat().isEmpty(); }, 10000);
    release.set_value();
    global.waitForDone();
    ASSERT_TRUE(read) << "the reading waited for a thread of the global pool";
    EXPECT_EQ(model.metadataTitle(), QStringLiteral("T"));
}

// There are two readings. An untagged WAV empties a typed title. Then an unparseable file logs one
// error and empties the typed artist, but leaves the format label from the WAV reading.
TEST(MetadataReading, WavWithoutTagsEmptiesAllAndUnreadableFileKeepsTheFormat)
{
    ModelFixture fixture;
    ContentView& model = *fixture.model;
    model.setMetadataTitle(QStringLiteral("typed"));
    const QString wav = plainWav(fixture.dir.file(QStringLiteral("talk.wav")));

    Console::Capture console;
    model.readFileMetadata(wav);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model.detectedFileFormat().isEmpty(); }, 10000));
    EXPECT_TRUE(model.metadataTitle().isEmpty());
    EXPECT_TRUE(console.contains(QStringLiteral("⚠️ No asset creation date found")));
    // FFmpeg's writer leaves only its "software" item in the WAV.
    EXPECT_EQ(console.lines().filter(QStringLiteral("Successfully read metadata: ")).size(), 1);
    EXPECT_TRUE(console.contains(QStringLiteral("Detected format: WAV Audio")));

    model.setMetadataArtist(QStringLiteral("typed"));
    // Plain text under an .mp4 name gives the reader a file it cannot parse as media.
    const QString broken
        = testsupport::writeTextFile(fixture.dir.file(QStringLiteral("broken.mp4")), "not a movie");
    // Clearing the capture makes the error-line count below refer to the second reading only.
    console.clear();
    model.readFileMetadata(broken);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return console.lines()
                       .filter(QStringLiteral("Error reading metadata from broken.mp4: "))
                       .size()
                == 1;
        },
        10000));
    // A zero-length wait runs any events already posted before the fields are checked. The error
    // line can appear in the console before the model's own updates are delivered.
    QTest::qWait(0);
    EXPECT_TRUE(model.metadataArtist().isEmpty());
    // The failed reading leaves detectedFileFormat at "WAV Audio" from the earlier reading instead
    // of clearing or replacing it.
    EXPECT_EQ(model.detectedFileFormat(), QStringLiteral("WAV Audio"));
}

// A named pipe would hold the reading's worker until something writes to
// it; it is refused at once, by name.
TEST(MetadataReading, NamedPipeIsRefusedAtOnce)
{
    ModelFixture fixture;
    ContentView& model = *fixture.model;
    const QString pipe = fixture.dir.file(QStringLiteral("pipe.wav"));
    // The FIFO is given a .wav name, so only its file type, and not its extension, can lead to the
    // refusal.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);

    Console::Capture console;
    model.readFileMetadata(pipe);
    const QString refusal = QStringLiteral("Error reading metadata from pipe.wav: The file "
                                           "“pipe.wav” is a named pipe, not a regular file.");
    const bool refused = QTest::qWaitFor([&] { return console.contains(refusal); }, 10000);
    // On Linux, opening a FIFO read-write with O_NONBLOCK returns at once and provides both ends.
    // A reader blocked in open on the pipe can then proceed before the fixture removes the
    // directory.
    if (!refused) {
        // Lets a reading stuck in the pipe's open end before the test does.
        const int fd = ::open(QFile::encodeName(pipe).constData(), O_RDWR | O_NONBLOCK);
        ::close(fd);
    }
    EXPECT_TRUE(refused) << console.lines().join('\n').toStdString();
}

// detectFileFormat is static and looks only at the path string, so none of these files exist.
// Extensions match without regard to case (MOV, aif and AIFF). An unlisted extension such as wma,
// or no extension at all, gives "Unknown Format".
TEST(MetadataReading, FormatLabelsFollowTheExtension)
{
    const std::pair<const char*, const char*> cases[] = {
        { "/a/clip.MOV", "QuickTime Video" },
        { "/a/song.aif", "AIFF Audio" },
        { "/a/song.AIFF", "AIFF Audio" },
        { "/a/talk.wma", "Unknown Format" },
        { "/a/README", "Unknown Format" },
        { "/a/x.mkv", "MKV Video" },
        { "/a/x.m4v", "M4V Video" },
        { "/a/x.flac", "FLAC Audio" },
    };
    for (const auto& [path, label] : cases)
        EXPECT_EQ(ContentView::detectFileFormat(QString::fromUtf8(path)), QString::fromUtf8(label))
            << path;
}

// Two readings are started back to back. The model must end with the second one's result: the WAV
// label and an empty title, not "First" from the MOV.
TEST(MetadataReading, OverlappingReadingsEndWithTheOneStartedLast)
{
    ModelFixture fixture;
    ContentView& model = *fixture.model;
    const QString first
        = taggedClip(fixture.dir.file(QStringLiteral("first.mov")), { { "title", "First" } });
    const QString second = plainWav(fixture.dir.file(QStringLiteral("second.wav")));
    Console::Capture console;
    model.readFileMetadata(first);
    model.readFileMetadata(second);
    // Waiting for both "Detected format" lines ensures the first reading has also finished. A late
    // result from it would already have overwritten the fields if it could.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return console.lines().filter(QStringLiteral("Detected format: ")).size() == 2; },
        10000));
    EXPECT_EQ(model.detectedFileFormat(), QStringLiteral("WAV Audio"));
    EXPECT_TRUE(model.metadataTitle().isEmpty());
}

// With only artist set, the dictionary holds just three keys: artist, a creationDate of the
// current time, and writeToFilename false. Empty fields get no key at all.
TEST(MetadataHandOff, DictionaryHoldsOnlyFilledFieldsAndTheDateRule)
{
    ModelFixture fixture;
    ContentView& model = *fixture.model;
    model.setMetadataArtist(QStringLiteral("Band"));
    QVariantMap dictionary = model.buildMetadataDictionary();
    EXPECT_EQ(dictionary.keys(), (QStringList { "artist", "creationDate", "writeToFilename" }));
    EXPECT_EQ(dictionary.value("artist").toString(), QStringLiteral("Band"));
    EXPECT_LE(
        qAbs(dictionary.value("creationDate").toDateTime().secsTo(QDateTime::currentDateTime())),
        5);
    EXPECT_FALSE(dictionary.value("writeToFilename").toBool());

    // Year parsing accepts an optional sign followed by digits only. For example, "+7" gives 7 and
    // "-5" gives -5. Spaces, trailing letters and empty text drop the key. So does the 20-digit
    // value, which exceeds qint64's maximum of about 9.2e18.
    const std::pair<const char*, std::optional<qint64>> years[] = {
        { "1999", 1999 },
        { "-5", -5 },
        { "+7", 7 },
        { "1999a", std::nullopt },
        { "19 99", std::nullopt },
        { " 1999", std::nullopt },
        { "", std::nullopt },
        { "99999999999999999999", std::nullopt },
    };
    for (const auto& [text, expected] : years) {
        model.setMetadataYear(QString::fromUtf8(text));
        dictionary = model.buildMetadataDictionary();
        if (expected)
            EXPECT_EQ(dictionary.value("year").toLongLong(), *expected) << text;
        else
            EXPECT_FALSE(dictionary.contains("year")) << text;
    }

    // Custom date, then Keep Original Date wins over it.
    model.setMetadataUseCustomDate(true);
    // With use-custom-date on, creationDate is the chosen custom instant.
    model.setMetadataCustomCreationDate(utc(2020, 1, 2));
    EXPECT_EQ(model.buildMetadataDictionary().value("creationDate").toDateTime(), utc(2020, 1, 2));
    // The original date is read from currentFileMetadata's creationDate, the same map a file
    // reading fills.
    model.setCurrentFileMetadata({ { QStringLiteral("creationDate"), utc(2019, 6, 7) } });
    // Keep Original Date takes precedence even though use-custom-date is still true.
    model.setMetadataKeepOriginalDate(true);
    EXPECT_EQ(model.buildMetadataDictionary().value("creationDate").toDateTime(), utc(2019, 6, 7));
}

TEST(MetadataHandOff, EditsStoreAnEntryForEverySelectedFileOnlyWhileTheEditorIsOpen)
{
    ModelFixture fixture;
    ContentView& model = *fixture.model;
    const QString a = fixture.dir.file(QStringLiteral("one/x.mov"));
    const QString b = fixture.dir.file(QStringLiteral("two/x.mov"));
    const QString c = fixture.dir.file(QStringLiteral("song.wav"));

    // Nothing selected: edits store nothing.
    model.setIsMetadataEditorExpanded(true);
    model.setMetadataTitle(QStringLiteral("T"));
    // Waiting for stores before checking the keys ensures that a store still running cannot add an
    // entry after the check has passed.
    ASSERT_TRUE(waitForStores(model));
    EXPECT_TRUE(fixture.defaults.keys(QStringLiteral("pendingMetadata_")).isEmpty());

    // Three paths are selected, two of them with the same file name x.mov in different folders.
    model.setSelectedFiles({ a, b, c });
    Console::Capture console;
    model.setMetadataGenre(QStringLiteral("Jazz"));
    ASSERT_TRUE(waitForStores(model));
    EXPECT_TRUE(console.contains(QStringLiteral("🔄 Auto-applying metadata changes to 3 files:")));
    EXPECT_TRUE(console.contains(QStringLiteral("✅ Auto-applied metadata to 3 files")));
    // One "Preparing" line is logged per selected file, three in all, even though only two entries
    // result.
    EXPECT_EQ(
        console.lines().filter(QStringLiteral("Preparing metadata for conversion:")).size(), 3);
    // Two files named x.mov share one entry.
    EXPECT_EQ(fixture.defaults.keys(QStringLiteral("pendingMetadata_")).size(), 2);
    // The title "T", set before anything was selected, still reaches c's entry. Each store
    // therefore writes the whole current field set, not just the field that was edited.
    EXPECT_EQ(entryOf(fixture, a)->value("genre").toString(), QStringLiteral("Jazz"));
    EXPECT_EQ(entryOf(fixture, c)->value("title").toString(), QStringLiteral("T"));

    // Emptying a field removes its key at the next store.
    model.setMetadataTitle(QString());
    ASSERT_TRUE(waitForStores(model));
    EXPECT_FALSE(entryOf(fixture, c)->contains("title"));

    // Collapsed: edits store nothing new.
    model.setIsMetadataEditorExpanded(false);
    // With the editor collapsed, a genre change must leave the stored entries as they were.
    model.setMetadataGenre(QStringLiteral("Rock"));
    ASSERT_TRUE(waitForStores(model));
    // The entry still carries "Jazz" from the store made while the editor was open.
    EXPECT_EQ(entryOf(fixture, c)->value("genre").toString(), QStringLiteral("Jazz"));
}

TEST(MetadataHandOff, KeepOriginalDateGivesEachFileItsOwnDate)
{
    ModelFixture fixture;
    ContentView& model = *fixture.model;
    const QString march = taggedClip(fixture.dir.file(QStringLiteral("march.mov")),
        { { "creation_time", "2021-03-04T10:00:00Z" } });
    const QString july = taggedClip(fixture.dir.file(QStringLiteral("july.mov")),
        { { "creation_time", "2022-07-08T10:00:00Z" } });
    const QString none = plainWav(fixture.dir.file(QStringLiteral("none.wav")));
    model.setSelectedFiles({ march, july, none });
    model.setIsMetadataEditorExpanded(true);
    // This is the lower bound for the untagged WAV's fallback date, set one second early to give
    // some slack. The WAV has no creation date of its own, so its entry gets a current time
    // instead.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    model.setMetadataKeepOriginalDate(true);
    ASSERT_TRUE(waitForStores(model));
    // Each clip's entry takes that file's own creation_time, read per file, not the single
    // currentFileMetadata date that buildMetadataDictionary uses.
    EXPECT_EQ(entryOf(fixture, march)->value("creationDate").toDateTime(), utc(2021, 3, 4));
    EXPECT_EQ(entryOf(fixture, july)->value("creationDate").toDateTime(), utc(2022, 7, 8));
    EXPECT_GE(entryOf(fixture, none)->value("creationDate").toDateTime(), before);
}

// However the list changes, an entry leaves exactly with the last row of its
// file: one row of a long list, a copy of a file listed twice, many rows at
// once, rows taken out of a reordered list, the last row.
TEST(MetadataHandOff, EntriesLeaveWithTheLastRowOfTheirFileHoweverTheListChanges)
{
    // Forty distinct paths, "take 0.mov" to "take 39.mov"; files[7] is listed a second time in one
    // case.
    ModelFixture fixture;
    ContentView& model = *fixture.model;
    QStringList files;
    for (int i = 0; i < 40; ++i)
        files.append(fixture.dir.file(QStringLiteral("in/take %1.mov").arg(i)));
    const QString twice = files[7];

    // before is the selection the entries are stored for; change edits a copy of it to give the
    // new selection.
    struct Case {
        const char* name;
        QStringList before;
        std::function<void(QStringList&)> change;
    };
    const Case cases[] = {
        { "one row from the middle", files, [](QStringList& l) { l.removeAt(20); } },
        { "one copy of a file listed twice", files + QStringList { twice },
            [](QStringList& l) { l.removeAt(7); } },
        { "twenty rows at once", files, [](QStringList& l) { l.remove(5, 20); } },
        { "rows out of a reordered list", files,
            [](QStringList& l) {
                // After reversing, index k holds files[39 - k]. removeAt(3) drops files[36]; in
                // the 39-row list that remains, index 30 then holds files[8], which removeAt(30)
                // drops.
                std::reverse(l.begin(), l.end());
                l.removeAt(3);
                l.removeAt(30);
            } },
        { "the last row", files, [](QStringList& l) { l.removeLast(); } },
    };
    // A different title each round ("edit 1", "edit 2", ...) gives every case an edit of its own.
    int edit = 0;
    for (const Case& c : cases) {
        // The editor is collapsed while the selection is replaced, then expanded, and only then
        // edited. Each round's entries are then stored for c.before.
        model.setIsMetadataEditorExpanded(false);
        model.setSelectedFiles(c.before);
        model.setIsMetadataEditorExpanded(true);
        model.setMetadataTitle(QStringLiteral("edit %1").arg(++edit));
        ASSERT_TRUE(waitForStores(model)) << c.name;
        QStringList after = c.before;
        c.change(after);
        // Entries must follow the new selection immediately, with no wait. In the twice case,
        // removing index 7 leaves the appended copy, so files[7]'s entry must stay.
        model.setSelectedFiles(after);
        for (const QString& file : std::as_const(c.before))
            EXPECT_EQ(entryOf(fixture, file).has_value(), after.contains(file))
                << c.name << ": " << file.toStdString();
    }
}

TEST(MetadataHandOff, EntriesLeaveWithTheirFileAndAreClearedAtLaunch)
{
    ModelFixture fixture;
    ContentView& model = *fixture.model;
    const QString a = fixture.dir.file(QStringLiteral("a.mov"));
    const QString b1 = fixture.dir.file(QStringLiteral("one/b.mov"));
    const QString b2 = fixture.dir.file(QStringLiteral("two/b.mov"));
    model.setSelectedFiles({ a, b1, b2 });
    model.setIsMetadataEditorExpanded(true);
    model.setMetadataTitle(QStringLiteral("T"));
    ASSERT_TRUE(waitForStores(model));
    ASSERT_TRUE(entryOf(fixture, a));

    // Dropping a from the selection removes its entry at once.
    model.setSelectedFiles({ b1, b2 });
    EXPECT_FALSE(entryOf(fixture, a));
    // b.mov is still listed from another folder: the shared entry stays.
    model.setSelectedFiles({ b2 });
    EXPECT_TRUE(entryOf(fixture, b1));

    // A new window (a new launch) starts without old entries.
    fixture.defaults.setDictionary(QStringLiteral("pendingMetadata_IMG_0001.MOV"),
        { { QStringLiteral("title"), QStringLiteral("old") } });
    ContentView next(fixture.presetStore, nullptr, &fixture.defaults);
    EXPECT_TRUE(fixture.defaults.keys(QStringLiteral("pendingMetadata_")).isEmpty());
}

namespace
{

// Counts the times a file of a folder is written anew, by name: QSettings
// writes a new file and renames it into place.
class WriteCounter
{
public:
    // A non-blocking inotify descriptor watches the folder for IN_MOVED_TO, a file renamed into
    // it. The watch descriptor is not kept, because closing fd_ ends the watch.
    explicit WriteCounter(const QString& folder)
        : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        ::inotify_add_watch(fd_, QFile::encodeName(folder).constData(), IN_MOVED_TO);
    }
    ~WriteCounter() { ::close(fd_); }

    // Drains every queued event into per-name running totals and returns the total for name.
    // Totals accumulate across calls, so a later call reports all renames since construction.
    int writesOf(const QString& name)
    {
        // The buffer is aligned so that it can be read as inotify_event, and 64 KiB holds many
        // events per read.
        alignas(inotify_event) char buffer[64 * 1024];
        for (;;) {
            const ssize_t length = ::read(fd_, buffer, sizeof buffer);
            // With O_NONBLOCK an empty queue makes read fail instead of waiting, and this ends the
            // drain.
            if (length <= 0)
                break;
            for (ssize_t at = 0; at < length;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                // Events without a name are skipped, but their headers are still stepped over.
                if (event->len > 0)
                    ++writes_[QFile::decodeName(event->name)];
                // Each record is the fixed header followed by len bytes of padded name, so this is
                // the offset of the next record.
                at += ssize_t(sizeof(inotify_event) + event->len);
            }
        }
        return writes_.value(name);
    }

private:
    int fd_;
    QHash<QString, int> writes_;
};

} // namespace

// A large batch with the editor open, ended by a crash, leaves an entry per
// file; the next start removes them all in one write of the settings file
// (each write rewrites the whole file), and keeps every other setting.
TEST(MetadataHandOff, TenThousandLeftoverEntriesGoInOneWrite)
{
    testsupport::TempDir dir;
    const QString path = dir.file(QStringLiteral("settings.ini"));
    platform::foundation::UserDefaults defaults(path);
    PresetStore presetStore;
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[General]\nkeptSetting=kept\n");
        for (int i = 0; i < 10'000; ++i)
            file.write(QStringLiteral("pendingMetadata_IMG_%1.MOV=x\n")
                           .arg(i, 5, 10, QLatin1Char('0'))
                           .toUtf8());
    }
    // UserDefaults must see all the planted keys before any model starts.
    ASSERT_EQ(defaults.keys(QStringLiteral("pendingMetadata_")).size(), 10'000);

    // The watcher starts after the file has been written, so it counts only renames caused by
    // constructing the models.
    WriteCounter counter(dir.path());
    ContentView model(presetStore, nullptr, &defaults);
    // Exactly one rename of settings.ini for removing all 10,000 keys.
    EXPECT_EQ(counter.writesOf(QStringLiteral("settings.ini")), 1);
    EXPECT_TRUE(defaults.keys(QStringLiteral("pendingMetadata_")).isEmpty());
    // Keys outside the pendingMetadata_ prefix survive the cleanup.
    EXPECT_EQ(defaults.string(QStringLiteral("keptSetting")), QStringLiteral("kept"));

    // Nothing left over: no write at all.
    ContentView next(presetStore, nullptr, &defaults);
    // The count is still 1, which shows that constructing a model with nothing to clear does not
    // write the file.
    EXPECT_EQ(counter.writesOf(QStringLiteral("settings.ini")), 1);
}

// A FIFO in place of the settings file would hold the start for ever: it is
// skipped with a console line, and the window starts on its defaults.
TEST(MetadataHandOff, AFifoInPlaceOfTheSettingsFileStartsWithDefaults)
{
    testsupport::TempDir dir;
    const QString path = dir.file(QStringLiteral("Quorvane.ini"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    platform::foundation::UserDefaults defaults(path);
    PresetStore presetStore;
    Console::Capture console;
    ContentView model(presetStore, nullptr, &defaults);
    // includeSettingsInFilename reads true, the value the window starts with when no settings file
    // is read.
    EXPECT_TRUE(model.includeSettingsInFilename());
    // The warning naming the path must appear exactly once.
    EXPECT_EQ(console.lines().count(QStringLiteral(
                  "⚠️ Skipped the settings file %1: not a regular file; starting "
                  "with the default settings")
                                        .arg(path)),
        1);
    struct stat info {
    };
    // The path is inspected afterwards: the FIFO was neither replaced nor removed.
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode)) << "left as it was";
}

TEST(MetadataEditorPanel, HeaderBodyAndDateChoicesFollowTheModel)
{
    ModelFixture fixture;
    ContentView& model = *fixture.model;
    MetadataEditorPanel panel(model);
    panel.show();
    // isHidden checks the body's own hidden flag, while isVisible below also requires every
    // ancestor to be shown. With no selection, the count label stays hidden.
    EXPECT_TRUE(panel.body()->isHidden());
    EXPECT_FALSE(panel.countLabel()->isVisible());
    EXPECT_EQ(panel.headerButton()->accessibleName(), QStringLiteral("Metadata Editor"));

    model.setSelectedFiles({ "/a/1.wav", "/a/2.wav", "/a/3.wav" });
    EXPECT_TRUE(panel.countLabel()->isVisible());
    // The count label appears once files are selected, reading "3 file(s) selected" for three
    // paths.
    EXPECT_EQ(panel.countLabel()->text(), QStringLiteral("3 file(s) selected"));
    // The format label stays hidden while detectedFileFormat is empty and appears once it is set.
    EXPECT_FALSE(panel.formatLabel()->isVisible());
    model.setDetectedFileFormat(QStringLiteral("WAV Audio"));
    EXPECT_TRUE(panel.formatLabel()->isVisible());

    // Clicking the header sets the model's expanded flag, and the body's visibility follows that
    // flag.
    QTest::mouseClick(panel.headerButton(), Qt::LeftButton);
    EXPECT_TRUE(model.isMetadataEditorExpanded());
    EXPECT_TRUE(panel.body()->isVisible());
    EXPECT_TRUE(panel.customDateRow()->isHidden());

    // Checking the custom-date box sets the model flag and reveals the date row, whose editor
    // shows hours and minutes.
    panel.useCustomDate()->click();
    EXPECT_TRUE(model.metadataUseCustomDate());
    EXPECT_TRUE(panel.customDateRow()->isVisible());
    EXPECT_EQ(panel.customDate()->accessibleName(), QStringLiteral("Creation Date"));
    EXPECT_TRUE(panel.customDate()->displayFormat().contains(QStringLiteral("HH:mm")));

    // Keep Original Date disables the custom checkbox but leaves it checked, and hides the row.
    // Unchecking Keep Original Date brings the row back because the custom choice was never
    // cleared.
    panel.keepOriginalDate()->click();
    EXPECT_FALSE(panel.useCustomDate()->isEnabled());
    EXPECT_TRUE(panel.useCustomDate()->isChecked());
    EXPECT_TRUE(panel.customDateRow()->isHidden());
    panel.keepOriginalDate()->click();
    EXPECT_TRUE(panel.customDateRow()->isVisible());

    // The eight fields are expected in this order, each with its own accessible name.
    const QStringList names { "Title", "Artist", "Album", "Genre", "Year", "Composer",
        "Album Artist", "Comments" };
    ASSERT_EQ(panel.textFields().size(), names.size());
    for (qsizetype i = 0; i < names.size(); ++i)
        EXPECT_EQ(panel.textFields()[i]->accessibleName(), names[i]);
    // Typed keys reach the model field by field, and a model setter updates the matching line
    // edit, so the binding runs both ways.
    QTest::keyClicks(panel.textFields()[0], QStringLiteral("abc"));
    EXPECT_EQ(model.metadataTitle(), QStringLiteral("abc"));
    model.setMetadataArtist(QStringLiteral("Read"));
    EXPECT_EQ(panel.textFields()[1]->text(), QStringLiteral("Read"));
}

// Dictation, braille input and other assistive tools set a field's whole
// text through its accessible interface, without a key press: the text
// reaches the model, and with it the hand-off to the batch, all the same.
TEST(MetadataEditorPanel, TextSetByAnAssistiveToolReachesTheModel)
{
    ModelFixture fixture;
    ContentView& model = *fixture.model;
    MetadataEditorPanel panel(model);
    panel.show();
    model.setIsMetadataEditorExpanded(true);
    // Each row pairs a field's accessible name with its model getter and its dictionary key; note
    // that "Album Artist" maps to albumArtist. The text "1999" suits every field, including Year,
    // which stores it as a parsed number that toString turns back into "1999".
    const struct {
        const char* name;
        const QString& (ContentView::*get)() const;
        const char* key;
    } fields[] = {
        { "Title", &ContentView::metadataTitle, "title" },
        { "Artist", &ContentView::metadataArtist, "artist" },
        { "Album", &ContentView::metadataAlbum, "album" },
        { "Genre", &ContentView::metadataGenre, "genre" },
        { "Year", &ContentView::metadataYear, "year" },
        { "Composer", &ContentView::metadataComposer, "composer" },
        { "Album Artist", &ContentView::metadataAlbumArtist, "albumArtist" },
        { "Comments", &ContentView::metadataComments, "comments" },
    };
    ASSERT_EQ(panel.textFields().size(), std::size(fields));
    for (qsizetype i = 0; i < panel.textFields().size(); ++i) {
        SCOPED_TRACE(fields[i].name);
        QLineEdit* field = panel.textFields()[i];
        ASSERT_EQ(field->accessibleName(), QString::fromUtf8(fields[i].name));
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(field);
        ASSERT_NE(accessible, nullptr);

        // As AT-SPI's setTextContents does it: the whole text replaced.
        QTest::keyClicks(field, QStringLiteral("typed"));
        QAccessibleEditableTextInterface* editable = accessible->editableTextInterface();
        ASSERT_NE(editable, nullptr);
        editable->replaceText(0, int(field->text().size()), QStringLiteral("1999"));
        EXPECT_EQ(field->text(), QStringLiteral("1999"));
        EXPECT_EQ((model.*fields[i].get)(), QStringLiteral("1999"));
        EXPECT_EQ(
            model.buildMetadataDictionary().value(QString::fromLatin1(fields[i].key)).toString(),
            QStringLiteral("1999"));

        // Setting the value, as other tools do, and emptying it.
        accessible->setText(QAccessible::Value, QStringLiteral("2001"));
        EXPECT_EQ((model.*fields[i].get)(), QStringLiteral("2001"));
        accessible->setText(QAccessible::Value, QString());
        EXPECT_EQ((model.*fields[i].get)(), QString());
    }
}

TEST(MetadataHandOff, EditedTagsAndTheCustomDateReachAVideoOutput)
{
    // This fixture runs a real conversion, so the tags are checked in an actual output file.
    mainwindowtest::RealModelFixture fixture;
    ContentView& model = *fixture.model;
    testsupport::VideoFixtureOptions options;
    options.durationSeconds = 0.2;
    const QString clip
        = testsupport::makeVideoFile(fixture.dir.file(QStringLiteral("in/holiday.mp4")), options);

    model.setSelectedFiles({ clip });
    // The MP4 input is converted into a MOV container.
    model.setSelectedOutputFormat(OutputFormat::video(VideoFormat::mov));
    model.setSelectedResolution(std::nullopt);
    // With settings left out of the name and no subfolders, the output lands at out/holiday.mov,
    // the path probed below.
    model.setIncludeSettingsInFilename(false);
    model.setCreateSubfolders(false);
    // The editor is expanded so that the edits are stored as entries for the batch to read.
    model.setIsMetadataEditorExpanded(true);
    model.setMetadataTitle(QStringLiteral("Holiday"));
    model.setMetadataArtist(QStringLiteral("Ann"));
    model.setMetadataUseCustomDate(true);
    model.setMetadataCustomCreationDate(utc(2023, 4, 5));
    model.startConversion();
    ASSERT_TRUE(fixture.waitForBatchEnd());
    // On failure, the first alert's informative text is printed.
    ASSERT_TRUE(fixture.alerts.alerts.isEmpty())
        << fixture.alerts.alerts.first().informativeText.toStdString();

    const testsupport::ProbeResult output
        = testsupport::probe(fixture.dir.file(QStringLiteral("out/holiday.mov")));
    ASSERT_TRUE(output.ok()) << output.error.toStdString();
    EXPECT_EQ(output.tags.value(QStringLiteral("title")), QStringLiteral("Holiday"));
    EXPECT_EQ(output.tags.value(QStringLiteral("artist")), QStringLiteral("Ann"));
    // startsWith is used because the probed creation_time may carry more after the seconds. The
    // 10:00 hour comes from the utc helper.
    EXPECT_TRUE(output.tags.value(QStringLiteral("creation_time"))
                    .startsWith(QStringLiteral("2023-04-05T10:00:00")))
        << output.tags.value(QStringLiteral("creation_time")).toStdString();
}
