/*
 * Tests the model's file list: reordering, removing and clearing entries, the supported-type
 * predicates and open-panel filters, adding files from the open panel or from a drop with the
 * alerts each raises, the drop delegate's row-index parsing, and the row signals FileListModel
 * emits for each list change. Cases spell paths as letters that names() turns into /media/ paths.
 * Each case builds its own ModelFixture, so the list, signals, alerts and console lines do not
 * carry over between cases.
 */
#include "MainWindowTestSupport.h"

#include "Quorvane/mainwindow/FileDropDelegate.h"
#include "Quorvane/mainwindow/FileListModel.h"
#include "platform/foundation/Console.h"

#include <QAbstractItemModelTester>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QUrl>

#include <functional>

#include <gtest/gtest.h>

using namespace Quorvane;
using mainwindowtest::ModelFixture;
using platform::foundation::Console;

namespace
{

// Keeps order and duplicates, e.g. {"A","B","A"} gives /media/A.mp4, /media/B.mp4, /media/A.mp4,
// so expected lists can repeat a file.
QStringList names(const QStringList& letters)
{
    QStringList paths;
    for (const QString& letter : letters)
        paths.append(QStringLiteral("/media/") + letter + QStringLiteral(".mp4"));
    return paths;
}

// A percent-encoded file URL, as a drop carries it; a space in a name becomes %20.
QString fileUrl(const QString& path)
{
    return QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded);
}

// One reorder case; an empty after means the move is refused and the list, signals and console
// stay untouched.
struct MoveCase {
    QStringList before;
    qint64 source;
    qint64 destination;
    QStringList after; // empty: nothing changes
};

} // namespace

TEST(FileList, MoveFileTakesTheEntryOutAndInsertsItAtTheDestination)
{
    const QStringList abc { "A", "B", "C" };
    const QStringList abcd { "A", "B", "C", "D" };
    // A move takes the entry out, then inserts it at the destination in the shortened list: for
    // A,B,C,D moving 3 to 1, removing D leaves A,B,C, and inserting at 1 gives A,D,B,C. Both
    // indices must lie in 0 to count−1 and must differ.
    const MoveCase cases[] = {
        { abc, 0, 2, { "B", "C", "A" } },
        { abc, 2, 0, { "C", "A", "B" } },
        { abc, 0, 1, { "B", "A", "C" } },
        { abcd, 0, 2, { "B", "C", "A", "D" } },
        { abcd, 3, 1, { "A", "D", "B", "C" } },
        // refused: out of range or the same place
        { abc, 1, 1, {} },
        { abc, -1, 0, {} },
        { abc, 0, -1, {} },
        { abc, 3, 0, {} },
        { abc, 0, 3, {} },
        { abcd, 99, 0, {} },
        { {}, 0, 0, {} },
    };
    for (const MoveCase& move : cases) {
        // The trace reads like "A,B,C 0 to 2", so a failing case can be identified.
        SCOPED_TRACE((move.before.join(",")
            + QStringLiteral(" %1 to %2").arg(move.source).arg(move.destination))
                         .toStdString());
        ModelFixture fixture;
        fixture.model->setSelectedFiles(names(move.before));
        // The spy and the capture start after the list is set, so they record only what the move
        // itself emits and logs.
        QSignalSpy changes(fixture.model.get(), &ContentView::fieldChanged);
        Console::Capture console;
        fixture.model->moveFile(move.source, move.destination);
        if (move.after.isEmpty()) {
            EXPECT_EQ(fixture.model->selectedFiles(), names(move.before));
            EXPECT_EQ(changes.count(), 0);
            // A refused move logs nothing at all.
            EXPECT_TRUE(console.lines().isEmpty());
        } else {
            EXPECT_EQ(fixture.model->selectedFiles(), names(move.after));
            // An accepted move logs exactly one line, naming the indices as they were passed in.
            EXPECT_EQ(console.lines(),
                QStringList { QStringLiteral("✅ Moved file from index %1 to %2")
                                  .arg(move.source)
                                  .arg(move.destination) });
        }
    }
}

TEST(FileList, RemoveTakesEveryEntryOfTheFileAndClearTouchesNothingElse)
{
    ModelFixture fixture;
    ContentView& model = *fixture.model;
    // A is listed three times, and a single removeFile drops all three.
    model.setSelectedFiles(names({ "A", "B", "A", "C", "A" }));
    model.removeFile(names({ "A" }).first());
    EXPECT_EQ(model.selectedFiles(), names({ "B", "C" }));
    // Removing a path that is not in the list changes nothing.
    model.removeFile(QStringLiteral("/media/unknown.mp4"));
    EXPECT_EQ(model.selectedFiles(), names({ "B", "C" }));

    model.setMetadataTitle(QStringLiteral("Kept"));
    model.setCurrentFileMetadata({ { QStringLiteral("title"), QStringLiteral("Kept") } });
    // The spy starts after the metadata is set, so only what clearFiles emits is counted.
    QSignalSpy changes(&model, &ContentView::fieldChanged);
    model.clearFiles();
    EXPECT_TRUE(model.selectedFiles().isEmpty());
    // clearFiles emits a single change, for selectedFiles, and leaves the metadata title and the
    // current file's metadata as they were.
    ASSERT_EQ(changes.count(), 1);
    EXPECT_EQ(
        changes.first().first().value<ContentView::Field>(), ContentView::Field::selectedFiles);
    EXPECT_EQ(model.metadataTitle(), QStringLiteral("Kept"));
    EXPECT_FALSE(model.currentFileMetadata().isEmpty());
}

TEST(FileList, PredicatesSplitByExtensionAndCompareWholePaths)
{
    // Support is judged by the extension whatever its case; a name with no extension, such as a
    // folder, is unsupported.
    EXPECT_TRUE(ContentView::supportedFilePredicate(QStringLiteral("/a/CLIP.MOV")));
    EXPECT_FALSE(ContentView::unsupportedFilePredicate(QStringLiteral("/a/song.flac")));
    EXPECT_TRUE(ContentView::unsupportedFilePredicate(QStringLiteral("/a/notes.txt")));
    EXPECT_TRUE(ContentView::unsupportedFilePredicate(QStringLiteral("/a/Folder")));
    // Whole paths are compared with case counting, so the same name in another folder, or in
    // another case, does not match.
    const auto same = ContentView::sameURLPredicate(QStringLiteral("/a/x.mp4"));
    EXPECT_TRUE(same(QStringLiteral("/a/x.mp4")));
    EXPECT_FALSE(same(QStringLiteral("/b/x.mp4")));
    EXPECT_FALSE(same(QStringLiteral("/a/X.mp4")));
}

TEST(FileList, OpenPanelFilesAppendInOrderAndTheRefusedOnesShareOneAlert)
{
    ModelFixture fixture;
    ContentView& model = *fixture.model;
    model.setSelectedFiles({ QStringLiteral("/m/first.wav") });
    // c.mpg is refused; the two accepted files are appended after the existing entry in the order
    // they were chosen.
    model.addFilesChosenInOpenPanel(
        { QStringLiteral("/m/b.mov"), QStringLiteral("/m/a.mp3"), QStringLiteral("/m/c.mpg") });
    EXPECT_EQ(model.selectedFiles(), (QStringList { "/m/first.wav", "/m/b.mov", "/m/a.mp3" }));
    // With a single refused file, the alert has the singular title and names the file.
    ASSERT_EQ(fixture.alerts.alerts.size(), 1);
    const Alert& one = fixture.alerts.alerts.first();
    EXPECT_EQ(one.style, Alert::Style::warning);
    EXPECT_EQ(one.title, QStringLiteral("Unsupported File Type"));
    EXPECT_EQ(
        one.informativeText, QStringLiteral("The file 'c.mpg' is not a supported media file."));

    fixture.alerts.alerts.clear();
    // With two refused files, one alert with the plural title lists both, comma separated, in the
    // order chosen.
    model.addFilesChosenInOpenPanel(
        { QStringLiteral("/m/notes.txt"), QStringLiteral("/m/d.mkv"), QStringLiteral("/m/x.pdf") });
    EXPECT_EQ(model.selectedFiles().last(), QStringLiteral("/m/d.mkv"));
    ASSERT_EQ(fixture.alerts.alerts.size(), 1);
    EXPECT_EQ(fixture.alerts.alerts.first().title, QStringLiteral("Unsupported File Types"));
    EXPECT_EQ(fixture.alerts.alerts.first().informativeText,
        QStringLiteral("The following files are not supported media files and were skipped:\n\n"
                       "notes.txt, x.pdf"));
}

TEST(FileList, OpenPanelOffersEverySupportedExtensionInBothCases)
{
    // The first filter lists the media patterns inside its parentheses, which are taken out and
    // split on spaces; the last filter is the catch-all.
    const QStringList filters = ContentView::openPanelNameFilters();
    ASSERT_EQ(filters.size(), 2);
    EXPECT_EQ(filters.last(), QStringLiteral("All files (*)"));
    const QRegularExpression patternList(QStringLiteral("\\((.*)\\)$"));
    const QStringList patterns
        = patternList.match(filters.first()).captured(1).split(QLatin1Char(' '));
    EXPECT_EQ(patterns.size(), 56);
    // Wildcard matching here counts case, so each extension is offered in lower and in upper case
    // but not in mixed case.
    auto offered = [&patterns](const QString& name) {
        for (const QString& pattern : patterns) {
            const QRegularExpression wildcard(
                QRegularExpression::wildcardToRegularExpression(pattern));
            if (wildcard.match(name).hasMatch())
                return true;
        }
        return false;
    };
    // Each pattern with its star dropped, e.g. *.mov giving /x/file.mov, must be accepted by the
    // model.
    for (const QString& pattern : patterns)
        EXPECT_TRUE(ContentView::isSupportedMediaFile(QStringLiteral("/x/file") + pattern.mid(1)))
            << pattern.toStdString();
    for (const char* name : { "CLIP.MOV", "clip.mov", "take.webm", "TAKE.WMV", "a.mts", "b.TS",
             "c.flv", "d.3gp", "e.mxf", "f.wma", "g.AC3", "h.dts", "i.caf" })
        EXPECT_TRUE(offered(QString::fromLatin1(name))) << name;
    EXPECT_FALSE(offered(QStringLiteral("notes.txt")));
    EXPECT_FALSE(offered(QStringLiteral("clip.Mov"))); // neither case: only "All files"
}

TEST(FileList, DroppedFilesJoinOneByOneAndEachRefusedFileRaisesItsOwnAlert)
{
    ModelFixture fixture;
    ContentView& model = *fixture.model;
    const QString folder = fixture.dir.file(QStringLiteral("Holiday Clips"));
    // A real folder is created so its URL names something on disk; it is then refused like an
    // unsupported file.
    ASSERT_TRUE(QDir().mkpath(folder));
    // The order matters: additions and alerts follow it, and one.mp4, dropped twice, is added
    // twice.
    const QStringList dropped {
        fileUrl(QStringLiteral("/m/one.mp4")),
        fileUrl(QStringLiteral("/m/readme.txt")),
        fileUrl(QStringLiteral("/m/two & three.flac")),
        fileUrl(folder) + QStringLiteral("/"),
        fileUrl(QStringLiteral("/m/one.mp4")),
        // not files: dropped without a word
        QStringLiteral("https://example.org/clip.mp4"),
        QStringLiteral("not a url"),
        QStringLiteral("file:relative.mp4"),
        QString(),
    };
    Console::Capture console;
    // The drop is accepted at once; each file is added on a later event turn.
    EXPECT_TRUE(model.handleFileDrop(dropped));
    // Each file joins in its own step, after the drop has returned.
    EXPECT_TRUE(model.selectedFiles().isEmpty());
    // The queued per-file additions and the metadata readings they start run here.
    QCoreApplication::processEvents();
    EXPECT_EQ(
        model.selectedFiles(), (QStringList { "/m/one.mp4", "/m/two & three.flac", "/m/one.mp4" }));
    // Every supported file dropped starts a metadata reading of its own.
    EXPECT_EQ(console.lines().filter(QStringLiteral("Reading metadata from: ")),
        (QStringList { "Reading metadata from: one.mp4", "Reading metadata from: two & three.flac",
            "Reading metadata from: one.mp4" }));
    // One alert for each refused item, readme.txt and the folder; web URLs, plain text, a relative
    // file URL and an empty string raise none.
    ASSERT_EQ(fixture.alerts.alerts.size(), 2);
    for (const Alert& alert : fixture.alerts.alerts) {
        EXPECT_EQ(alert.style, Alert::Style::warning);
        EXPECT_EQ(alert.title, QStringLiteral("Unsupported File Type"));
        ASSERT_EQ(alert.buttons.size(), 1);
        EXPECT_EQ(alert.buttons.first().text, QStringLiteral("OK"));
    }
    EXPECT_EQ(fixture.alerts.alerts[0].informativeText,
        QStringLiteral("The file 'readme.txt' is not a supported media file. Please select audio "
                       "or video files only."));
    EXPECT_EQ(fixture.alerts.alerts[1].informativeText,
        QStringLiteral("The file 'Holiday Clips' is not a supported media file. Please select "
                       "audio or video files only."));

    // An empty drop and a drop with no URL are still accepted and add nothing, so the three files
    // remain.
    EXPECT_TRUE(model.handleFileDrop({}));
    EXPECT_TRUE(model.handleFileDrop({ QStringLiteral("text only") }));
    QCoreApplication::processEvents();
    EXPECT_EQ(model.selectedFiles().size(), 3);
}

TEST(FileDropDelegate, ReadsOnlyPlainDecimalIntegersAsRowPositions)
{
    // An optional sign and ASCII digits, leading zeros included, are read; surrounding whitespace,
    // an empty text, a lone sign, a decimal point, a value beyond qint64, other bytes and
    // non-ASCII digits give no index.
    const struct {
        QByteArray text;
        std::optional<qint64> index;
    } cases[] = {
        { "2", 2 }, { "+2", 2 }, { "-1", -1 }, { "0042", 42 }, { "x", std::nullopt },
        { " 2", std::nullopt }, { "2 ", std::nullopt }, { "2\n", std::nullopt },
        { "", std::nullopt }, { "+", std::nullopt }, { "1.0", std::nullopt },
        { "99999999999999999999", std::nullopt }, { "\xff\xfe", std::nullopt },
        { "٣", std::nullopt }, // a digit, but not 0 to 9
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.text.toStdString());
        EXPECT_EQ(FileDropDelegate::rowIndexFromText(entry.text), entry.index);
    }
}

// The rows follow each change of the list as what it is, so a view keeps its
// scroll position and current row and only lays out what changed.
TEST(FileListModel, FollowsEachChangeOfTheListAsWhatItIs)
{
    // The kinds of row signal, recorded in the order they arrive.
    enum class Seen { inserted, removed, moved, reset };
    const struct {
        const char* what;
        std::function<void(ContentView&)> change;
        QStringList after;
        QList<Seen> seen;
    } cases[] = {
        { "append",
            [](ContentView& m) {
                // An append to the current list arrives as one insertion, not a reset.
                m.setSelectedFiles(m.selectedFiles() + names({ "E", "F" }));
            },
            names({ "A", "B", "A", "C", "D", "E", "F" }), { Seen::inserted } },
        { "move down", [](ContentView& m) { m.moveFile(1, 3); }, names({ "A", "A", "C", "B", "D" }),
            { Seen::moved } },
        { "move up", [](ContentView& m) { m.moveFile(4, 0); }, names({ "D", "A", "B", "A", "C" }),
            { Seen::moved } },
        { "remove a file listed twice",
            [](ContentView& m) { m.removeFile(names({ "A" }).first()); }, names({ "B", "C", "D" }),
            { Seen::removed, Seen::removed } },
        { "remove the last", [](ContentView& m) { m.removeFile(names({ "D" }).first()); },
            names({ "A", "B", "A", "C" }), { Seen::removed } },
        { "clear", [](ContentView& m) { m.clearFiles(); }, {}, { Seen::removed } },
        { "a new list",
            [](ContentView& m) {
                // A list that does not extend the old one resets the model.
                m.setSelectedFiles(names({ "X", "Y" }));
            },
            names({ "X", "Y" }), { Seen::reset } },
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.what);
        ModelFixture fixture;
        ContentView& model = *fixture.model;
        // Every case starts from A,B,A,C,D, with A at rows 0 and 2.
        model.setSelectedFiles(names({ "A", "B", "A", "C", "D" }));
        FileListModel rows(model);
        // A fatal tester checks that each emitted signal agrees with the rows and aborts at the
        // first mismatch.
        QAbstractItemModelTester tester(
            &rows, QAbstractItemModelTester::FailureReportingMode::Fatal);
        QList<Seen> seen;
        QObject::connect(
            &rows, &QAbstractItemModel::rowsInserted, [&] { seen.append(Seen::inserted); });
        QObject::connect(
            &rows, &QAbstractItemModel::rowsRemoved, [&] { seen.append(Seen::removed); });
        QObject::connect(&rows, &QAbstractItemModel::rowsMoved, [&] { seen.append(Seen::moved); });
        QObject::connect(&rows, &QAbstractItemModel::modelReset, [&] { seen.append(Seen::reset); });

        entry.change(model);
        EXPECT_EQ(model.selectedFiles(), entry.after);
        // Removing A, listed twice, gives two removals; clearing gives one removal covering all
        // the rows.
        EXPECT_EQ(seen, entry.seen);
        ASSERT_EQ(rows.rowCount(), entry.after.size());
        for (int row = 0; row < rows.rowCount(); ++row) {
            EXPECT_EQ(rows.index(row).data(FileListModel::pathRole), entry.after[row]);
            // isLastRole must hold on the final row only, and it is checked again after every kind
            // of change.
            EXPECT_EQ(rows.index(row).data(FileListModel::isLastRole).toBool(),
                row == rows.rowCount() - 1);
        }
    }
}
