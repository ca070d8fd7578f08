/*
 * Checks the main window model's behaviour around its content view appearing. It covers which file
 * names count as supported media, and how pending files and Finder-add notifications join the
 * selected list with one alert for refused files. It also covers which preset appearance selects
 * and how a stored output-folder bookmark is restored on the file thread. The pending list is
 * shared across models, so fixtures empty it before and after each use. Notifications are handled
 * through queued events, so the tests run the event loop. The bookmark look runs on the file
 * thread, and the tests wait for it by queuing a marker step behind it.
 */
#include "MainWindowTestSupport.h"

#include "Quorvane/core/FileThread.h"
#include "Quorvane/mainwindow/PendingFileURLs.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/NotificationHub.h"

#include <QCoreApplication>
#include <QDir>

#include <gtest/gtest.h>

#include <future>

using namespace Quorvane;
using mainwindowtest::ModelFixture;
using platform::foundation::Console;
using platform::foundation::NotificationHub;

namespace
{

// The defaults key under which the output folder's bookmark data is stored.
const QString bookmarkKey = QStringLiteral("outputDirectoryBookmark");

// Waits until every step asked of the file thread so far has run and its
// answer has reached this thread.
bool untilFileThreadAnswered()
{
    // The marker is queued behind every earlier file-thread step, so its finishing means they have
    // finished too.
    const QFuture<bool> marker = onFileThread([] { return true; });
    const bool ran = batchtests::processEventsUntil([&] { return marker.isFinished(); });
    // Answers the earlier steps send back to this thread may still be queued when the marker
    // finishes; this delivers them.
    batchtests::processPendingEvents();
    return ran;
}

QString p(const char* name)
{
    // Builds an absolute path under a fixed folder; alerts name only the last part, such as b.txt.
    return QStringLiteral("/media/in/") + QString::fromUtf8(name);
}

// A model that has appeared, with an empty pending list before and after.
struct AppearedFixture : ModelFixture {
    AppearedFixture()
    {
        // The pending list is emptied before appearing, so appearance finds nothing to add.
        PendingFileURLs::take();
        mainwindowtest::emptyPresetStore(presetStore);
        model->contentViewOnAppear();
    }
    // Empties the pending list again so nothing leaks into later tests.
    ~AppearedFixture() { PendingFileURLs::take(); }

    // Posts a request and lets its queued handling run.
    void post(const QStringList& files)
    {
        // The request is handled through a queued event, so one pass of the event loop runs it.
        NotificationHub::instance().postAddFilesFromFinder(files);
        QCoreApplication::processEvents();
    }
};

} // namespace

TEST(ContentViewAppearance, SupportedExtensions)
{
    // Matching ignores letter case (CLIP.MOV, Song.Mp3), and a dot in a folder name does not
    // matter.
    const char* accepted[] = { "a.mp3", "a.m4a", "a.aac", "a.wav", "a.aiff", "a.aif", "a.flac",
        "a.alac", "a.ogg", "a.wma", "a.ac3", "a.dts", "a.caf", "v.mp4", "v.m4v", "v.mov", "v.avi",
        "v.mkv", "v.wmv", "v.flv", "v.webm", "v.3gp", "v.3g2", "v.mts", "v.m2ts", "v.ts", "v.mxf",
        "v.prores", "CLIP.MOV", "Song.Mp3", "dir.d/take.wav" };
    for (const char* name : accepted)
        EXPECT_TRUE(ContentView::isSupportedMediaFile(p(name))) << name;
    // Only the last extension counts (tar.gz, mp4.part). A name with no extension, a bare ".mp3",
    // a trailing slash, and extensions outside the list are refused.
    const char* refused[] = { "archive.tar.gz", "README", "notes.txt", "clip.mp4.part", ".mp3",
        "folder.mov/", "a.mpeg", "a.mp" };
    for (const char* name : refused)
        EXPECT_FALSE(ContentView::isSupportedMediaFile(p(name))) << name;
}

TEST(ContentViewAppearance, PendingListIsAddedInOrderWithOneAlertForTheRest)
{
    ModelFixture fixture;
    PendingFileURLs::take();
    PendingFileURLs::append({ p("a.mp3"), p("b.txt"), p("c.mov") });
    // Appearance takes the pending list. Supported files are added in order, and unsupported ones
    // are dropped with an alert.
    fixture.model->contentViewOnAppear();

    EXPECT_EQ(fixture.model->selectedFiles(), (QStringList { p("a.mp3"), p("c.mov") }));
    // The pending list is emptied once it has been taken.
    EXPECT_TRUE(PendingFileURLs::isEmpty());
    ASSERT_EQ(fixture.alerts.alerts.size(), 1);
    const Alert& alert = fixture.alerts.alerts.first();
    EXPECT_EQ(alert.style, Alert::Style::warning);
    EXPECT_EQ(alert.title, QStringLiteral("Unsupported File Type"));
    // A single refused file gets the singular title and is named alone.
    EXPECT_EQ(
        alert.informativeText, QStringLiteral("The file 'b.txt' is not a supported media file."));
    ASSERT_EQ(alert.buttons.size(), 1);
    EXPECT_EQ(alert.buttons.first().text, QStringLiteral("OK"));
}

TEST(ContentViewAppearance, PendingFileAlreadyListedIsAddedAgainButNotByNotification)
{
    AppearedFixture fixture;
    fixture.model->setSelectedFiles({ p("a.mp3") });
    // The pending-files path adds a file even when it is already listed.
    fixture.model->addPendingFilesTask({ p("a.mp3") });
    EXPECT_EQ(fixture.model->selectedFiles(), (QStringList { p("a.mp3"), p("a.mp3") }));

    fixture.model->setSelectedFiles({ p("a.mp3") });
    // The notification path skips a file that is already listed and raises no alert for it.
    fixture.post({ p("a.mp3") });
    EXPECT_EQ(fixture.model->selectedFiles(), (QStringList { p("a.mp3") }));
    EXPECT_TRUE(fixture.alerts.alerts.isEmpty());
}

TEST(ContentViewAppearance, NotificationCases)
{
    {
        // Only refused files: one alert naming both, nothing added.
        AppearedFixture fixture;
        // Two or more refused files get the plural title, with their names joined by commas after
        // a blank line.
        fixture.post({ p("x.txt"), p("y.doc") });
        EXPECT_TRUE(fixture.model->selectedFiles().isEmpty());
        ASSERT_EQ(fixture.alerts.alerts.size(), 1);
        EXPECT_EQ(fixture.alerts.alerts.first().title, QStringLiteral("Unsupported File Types"));
        EXPECT_EQ(fixture.alerts.alerts.first().informativeText,
            QStringLiteral("The following files are not supported media files and were "
                           "skipped:\n\nx.txt, y.doc"));
    }
    {
        // A file twice in one request and not yet listed stays twice; two
        // requests in a row see each other's files.
        AppearedFixture fixture;
        // Both requests are posted before either is handled. The first adds a.wav twice; in the
        // second, a.wav is already listed and is skipped, so only b.wav is added.
        NotificationHub::instance().postAddFilesFromFinder({ p("a.wav"), p("a.wav") });
        NotificationHub::instance().postAddFilesFromFinder({ p("a.wav"), p("b.wav") });
        QCoreApplication::processEvents();
        EXPECT_EQ(
            fixture.model->selectedFiles(), (QStringList { p("a.wav"), p("a.wav"), p("b.wav") }));
        EXPECT_TRUE(fixture.alerts.alerts.isEmpty());
    }
    {
        // Every file listed already: no change, no alert.
        AppearedFixture fixture;
        // A request that holds only listed files, even in another order, changes nothing.
        fixture.model->setSelectedFiles({ p("a.wav"), p("b.mov") });
        fixture.post({ p("b.mov"), p("a.wav") });
        EXPECT_EQ(fixture.model->selectedFiles(), (QStringList { p("a.wav"), p("b.mov") }));
        EXPECT_TRUE(fixture.alerts.alerts.isEmpty());
    }
    {
        // After disappearance the window no longer listens.
        AppearedFixture fixture;
        // After disappearance a posted request adds nothing.
        fixture.model->contentViewOnDisappear();
        fixture.post({ p("a.wav") });
        EXPECT_TRUE(fixture.model->selectedFiles().isEmpty());
    }
}

TEST(ContentViewAppearance, AppearanceSelectsTheFirstPresetUnlessTheStoreIsEmpty)
{
    {
        ModelFixture fixture;
        fixture.model->contentViewOnAppear();
        ASSERT_TRUE(fixture.model->selectedAnyPreset().has_value());
        // On appearing, the model selects the first preset in the store.
        EXPECT_EQ(*fixture.model->selectedAnyPreset(), fixture.presetStore.allPresets().first());
        fixture.model->contentViewOnDisappear();
    }
    {
        ModelFixture fixture;
        mainwindowtest::emptyPresetStore(fixture.presetStore);
        fixture.model->contentViewOnAppear();
        EXPECT_FALSE(fixture.model->selectedAnyPreset().has_value());
        // With an empty store no preset is selected, and the output format stays at the default,
        // audio WAV.
        EXPECT_EQ(fixture.model->selectedOutputFormat(), OutputFormat::audio(AudioFormat::wav));
        fixture.model->contentViewOnDisappear();
    }
}

TEST(ContentViewAppearance, BookmarkCases)
{
    // The output folder expected before any bookmark is restored.
    const QString downloads = QDir::homePath() + QStringLiteral("/Downloads");
    {
        // None stored: nothing printed, nothing changes.
        ModelFixture fixture;
        // With no bookmark stored, nothing is printed. The test reads the result without waiting
        // for the file thread.
        Console::Capture console;
        fixture.model->restoreOutputDirectoryBookmark();
        EXPECT_TRUE(console.lines().isEmpty());
        EXPECT_EQ(fixture.model->outputDirectory(), downloads);
    }
    // Stored data that must fail to restore: bytes that are not a path, a relative path, and a
    // folder that does not exist.
    struct Refused {
        const char* name;
        QByteArray data;
    };
    const Refused refused[] = {
        { "not a path", QByteArrayLiteral("bplist00\x01\x02") },
        { "relative path", QByteArrayLiteral("Music/out") },
        { "folder gone", QByteArrayLiteral("/nowhere/quorvane-gone-folder") },
    };
    for (const Refused& c : refused) {
        ModelFixture fixture;
        fixture.defaults.setData(bookmarkKey, c.data);
        Console::Capture console;
        fixture.model->restoreOutputDirectoryBookmark();
        // The look runs on the file thread, so the test waits for its answer before checking.
        ASSERT_TRUE(untilFileThreadAnswered()) << c.name;
        ASSERT_EQ(console.lines().size(), 1) << c.name;
        EXPECT_TRUE(console.lines().first().startsWith(
            QStringLiteral("⚠️ Failed to restore security bookmark: ")))
            << c.name;
        // A bookmark that fails to restore is removed from defaults, and the output folder stays
        // at Downloads.
        EXPECT_FALSE(fixture.defaults.contains(bookmarkKey)) << c.name;
        EXPECT_EQ(fixture.model->outputDirectory(), downloads) << c.name;
        EXPECT_FALSE(fixture.model->securityScopedOutputURL().has_value()) << c.name;
    }
    {
        ModelFixture fixture;
        const QString folder = fixture.dir.path();
        // Valid bookmark data here is the folder's path as UTF-8.
        fixture.defaults.setData(bookmarkKey, folder.toUtf8());
        Console::Capture console;
        fixture.model->restoreOutputDirectoryBookmark();
        ASSERT_TRUE(untilFileThreadAnswered());
        EXPECT_EQ(console.lines(),
            (QStringList { QStringLiteral("✅ Restored security scoped access to: ") + folder }));
        EXPECT_EQ(fixture.model->outputDirectory(), folder);
        EXPECT_EQ(fixture.model->securityScopedOutputURL(), folder);
        // A restored bookmark stays stored.
        EXPECT_TRUE(fixture.defaults.contains(bookmarkKey));

        // Disappearance gives up the access and keeps the folder.
        fixture.model->contentViewOnDisappear();
        // Disappearance gives up the scoped access; the folder itself stays, as the check below
        // shows.
        EXPECT_FALSE(fixture.model->securityScopedOutputURL().has_value());
        EXPECT_EQ(fixture.model->outputDirectory(), folder);
    }
}

// The launch does not wait for the stored folder's drive: while the look is
// held up, the window keeps the folder it had; a folder chosen meanwhile
// stays chosen, and a window gone by then takes no answer.
TEST(ContentViewAppearance, ABookmarkLookHeldUpHoldsNothing)
{
    const QString downloads = QDir::homePath() + QStringLiteral("/Downloads");
    struct Case {
        const char* name;
        bool chooseMeanwhile;
        bool disappearMeanwhile;
    };
    const Case cases[] = {
        { "a folder chosen meanwhile", true, false },
        { "the window gone meanwhile", false, true },
    };
    for (const Case& c : cases) {
        ModelFixture fixture;
        // Two real folders: the stored one would restore if its look were allowed to finish.
        const QString stored = fixture.dir.file(QStringLiteral("stored"));
        const QString chosen = fixture.dir.file(QStringLiteral("chosen"));
        ASSERT_TRUE(QDir().mkpath(stored) && QDir().mkpath(chosen));
        fixture.defaults.setData(bookmarkKey, stored.toUtf8());

        // A drive that does not answer: the file thread is held.
        std::promise<void> release;
        std::shared_future<void> released = release.get_future().share();
        onFileThread([released] { released.wait(); });
        Console::Capture console;
        fixture.model->restoreOutputDirectoryBookmark();
        // The restore returns at once and leaves the output folder at Downloads while the look
        // waits.
        EXPECT_EQ(fixture.model->outputDirectory(), downloads) << c.name;
        if (c.chooseMeanwhile)
            fixture.model->useChosenOutputDirectory(chosen);
        if (c.disappearMeanwhile)
            fixture.model->contentViewOnDisappear();
        // Releasing the blocked step lets the look run; the test then waits for its answer.
        release.set_value();
        ASSERT_TRUE(untilFileThreadAnswered()) << c.name;

        // Neither the success line nor the warning is printed, because the late answer is dropped.
        EXPECT_TRUE(console.lines().isEmpty())
            << c.name << ": " << console.lines().join(u'|').toStdString();
        EXPECT_EQ(fixture.model->outputDirectory(), c.chooseMeanwhile ? chosen : downloads)
            << c.name;
        // A chosen folder replaces the stored data. Otherwise the stored data is kept, unlike a
        // failed restore, which removes it.
        EXPECT_EQ(
            fixture.defaults.data(bookmarkKey), (c.chooseMeanwhile ? chosen : stored).toUtf8())
            << c.name;
        // No scoped access is held in either case.
        EXPECT_FALSE(fixture.model->securityScopedOutputURL().has_value()) << c.name;
    }
}

// A request of 50,000 files is taken a slice per turn: the window answers in
// between, the list grows in the request's order, the first file's metadata
// is read once, and the refused files share one alert at the end. A request
// that comes meanwhile waits its turn and sees what the first one added.
TEST(ContentViewAppearance, LargeRequestIsTakenASlicePerTurn)
{
    AppearedFixture fixture;
    QStringList request;
    QStringList supported;
    // Every tenth file (i % 10 == 9) is a text file, so 45,000 of the 50,000 are supported. Names
    // are padded to five digits, such as 00009.txt.
    for (int i = 0; i < 50'000; ++i) {
        const QString file = QStringLiteral("/media/in/%1.%2")
                                 .arg(i, 5, 10, QLatin1Char('0'))
                                 .arg(i % 10 == 9 ? QStringLiteral("txt") : QStringLiteral("wav"));
        request.append(file);
        if (!file.endsWith(QStringLiteral(".txt")))
            supported.append(file);
    }
    const Console::Capture console;

    // The first slice is taken before the call returns. If fileIntakeSlice were 1,000, that slice
    // would list the first 900 supported files.
    fixture.model->addFinderFilesTask(request);
    EXPECT_TRUE(fixture.model->isTakingFiles());
    EXPECT_EQ(
        fixture.model->selectedFiles(), supported.mid(0, ContentView::fileIntakeSlice / 10 * 9));
    // Refused files are collected, and no alert is raised until the whole request is done.
    EXPECT_TRUE(fixture.alerts.alerts.isEmpty());
    // Listed already by the first request, or new.
    fixture.model->addFinderFilesTask({ supported.first(), QStringLiteral("/media/in/new.mov") });

    int turns = 0;
    // The cap of 100 turns ends the loop if intake never finishes; at least two turns shows the
    // work was split.
    while (fixture.model->isTakingFiles() && turns < 100) {
        QCoreApplication::processEvents();
        ++turns;
    }
    EXPECT_FALSE(fixture.model->isTakingFiles());
    EXPECT_GE(turns, 2);
    EXPECT_EQ(fixture.model->selectedFiles(),
        supported + QStringList { QStringLiteral("/media/in/new.mov") });
    ASSERT_EQ(fixture.alerts.alerts.size(), 1);
    EXPECT_EQ(fixture.alerts.alerts.first().title, QStringLiteral("Unsupported File Types"));
    // The alert names the refused files in request order.
    EXPECT_TRUE(fixture.alerts.alerts.first().informativeText.contains(
        QStringLiteral("skipped:\n\n00009.txt, 00019.txt, ")));
    // The first file of each request.
    EXPECT_EQ(console.lines().filter(QStringLiteral("Reading metadata from: ")),
        (QStringList { QStringLiteral("Reading metadata from: 00000.wav"),
            QStringLiteral("Reading metadata from: new.mov") }));
}
