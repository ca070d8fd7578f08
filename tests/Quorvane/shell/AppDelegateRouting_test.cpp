/*
 * Checks how file-open requests reach the main window's list through the app delegate. Before any
 * window exists, requests queue in PendingFileURLs. While the main window is shown, they go out at
 * once as one NotificationHub addFilesFromFinder post. While it is hidden, the window is shown and
 * takes the files directly, skipping ones already listed. Closing only hides the main window and
 * keeps its model, and each step is followed by AppFixture::settle before results are checked.
 */
#include "ShellTestSupport.h"

#include "Quorvane/mainwindow/ContentView.h"
#include "Quorvane/shell/AppMenus.h"
#include "Quorvane/shell/MainWindow.h"
#include "Quorvane/shell/MainWindowSizing.h"
#include "Quorvane/shell/QVNAppDelegate.h"
#include "Quorvane/shell/WindowScene.h"
#include "platform/foundation/NotificationHub.h"

#include <QAction>
#include <QScreen>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace Quorvane;
using platform::foundation::NotificationHub;
using shelltest::AppFixture;

namespace
{

// Builds an absolute path under /media/in; the requests in these tests carry plain paths.
QString p(const char* name)
{
    return QStringLiteral("/media/in/") + QString::fromUtf8(name);
}

// The main window's file list, read from its ContentView model.
QStringList listed(const AppFixture& fixture)
{
    return fixture.app->mainWindow()->model().selectedFiles();
}

} // namespace

TEST(AppDelegateRouting, RequestsBeforeAnyWindowWaitAndAreAddedOnceWhenItShows)
{
    AppFixture fixture;
    QSignalSpy posts(&NotificationHub::instance(), &NotificationHub::addFilesFromFinder);
    fixture.app->appDelegate().openFiles({ p("a.mp3") });
    fixture.app->appDelegate().openFiles({ p("b.mov"), p("c.wav") });
    // With no window yet, nothing is posted; the paths from both calls are queued in call order.
    EXPECT_EQ(posts.count(), 0);
    // take returns the queue and empties it, so the same paths are appended back below to check
    // what showing the window does with them.
    EXPECT_EQ(PendingFileURLs::take(), (QStringList { p("a.mp3"), p("b.mov"), p("c.wav") }));

    PendingFileURLs::append({ p("a.mp3"), p("b.mov"), p("c.wav") });
    fixture.app->showMainWindow();
    AppFixture::settle();
    // Showing the window drains the queue into the list once, leaving it empty.
    EXPECT_EQ(listed(fixture), (QStringList { p("a.mp3"), p("b.mov"), p("c.wav") }));
    EXPECT_TRUE(PendingFileURLs::isEmpty());
}

TEST(AppDelegateRouting, RequestWhileTheMainWindowIsShownIsPostedAtOnce)
{
    AppFixture fixture;
    fixture.app->showMainWindow();
    AppFixture::settle();
    QSignalSpy posts(&NotificationHub::instance(), &NotificationHub::addFilesFromFinder);
    // A shown window gets a single post carrying the whole request unfiltered. On receipt the text
    // file is left out and one "Unsupported File Type" alert is raised.
    fixture.app->appDelegate().openFiles({ p("a.mp3"), p("notes.txt") });
    ASSERT_EQ(posts.count(), 1);
    // first() is the first emission, and its first argument is the list of paths.
    EXPECT_EQ(posts.first().first().toStringList(), (QStringList { p("a.mp3"), p("notes.txt") }));
    EXPECT_TRUE(PendingFileURLs::isEmpty());
    AppFixture::settle();
    EXPECT_EQ(listed(fixture), (QStringList { p("a.mp3") }));
    ASSERT_EQ(fixture.alerts.alerts.size(), 1);
    EXPECT_EQ(fixture.alerts.alerts.first().title, QStringLiteral("Unsupported File Type"));
}

// With only the help window on screen the main window is hidden: the files
// wait for it and it is shown to take them, each file once.
TEST(AppDelegateRouting, RequestWhileOnlyTheHelpWindowIsOpenShowsTheMainWindow)
{
    AppFixture fixture;
    fixture.app->showMainWindow();
    AppFixture::settle();
    fixture.app->mainWindow()->close();
    fixture.app->openWindowByID(WindowID::help);
    ASSERT_FALSE(fixture.app->mainWindow()->isVisible());

    // Only the help window is on screen, so the request shows the main window and both files are
    // listed.
    fixture.app->appDelegate().openFiles({ p("a.mp3"), p("b.mov") });
    AppFixture::settle();
    EXPECT_TRUE(fixture.app->mainWindow()->isVisible());
    EXPECT_EQ(listed(fixture), (QStringList { p("a.mp3"), p("b.mov") }));
    EXPECT_TRUE(PendingFileURLs::isEmpty());
}

TEST(AppDelegateRouting, ClosingHidesTheMainWindowAndKeepsItsState)
{
    AppFixture fixture;
    fixture.app->showMainWindow();
    AppFixture::settle();
    MainWindow* window = fixture.app->mainWindow();
    // A reference is safe to keep because closing hides this same window rather than replacing it,
    // as checked below.
    ContentView& model = window->model();
    model.setSelectedFiles({ p("a.mp3") });
    // As the folder chooser leaves them.
    model.setOutputDirectory(QStringLiteral("/media/out"));
    model.setDefaultOutputDirectoryPath(QStringLiteral("/media/out"));
    model.setSecurityScopedOutputURL(QStringLiteral("/media/out"));

    // close succeeds, yet the application still holds the same window as its main window.
    EXPECT_TRUE(window->close());
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(fixture.app->mainWindow(), window);
    // Hidden, the window has given up its folder access and stopped listening.
    EXPECT_FALSE(model.securityScopedOutputURL().has_value());
    // A post while hidden is ignored: the list stays as it was after settling.
    NotificationHub::instance().postAddFilesFromFinder({ p("b.mov") });
    AppFixture::settle();
    EXPECT_EQ(model.selectedFiles(), (QStringList { p("a.mp3") }));

    // "Show Main Window" brings the same window back with its state.
    fixture.app->menus().showMainWindowAction()->trigger();
    AppFixture::settle();
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(model.selectedFiles(), (QStringList { p("a.mp3") }));
    EXPECT_EQ(model.outputDirectory(), QStringLiteral("/media/out"));
    // Shown again, the window listens once more, so the same post now appends b.mov.
    NotificationHub::instance().postAddFilesFromFinder({ p("b.mov") });
    AppFixture::settle();
    EXPECT_EQ(model.selectedFiles(), (QStringList { p("a.mp3"), p("b.mov") }));

    // A launch without files shows it too.
    window->close();
    // A reopen request with no files also shows the hidden window.
    fixture.app->appDelegate().applicationShouldHandleReopen();
    EXPECT_TRUE(window->isVisible());
}

TEST(AppDelegateRouting, FilesArrivingWhileHiddenAreAddedOnceOnShowing)
{
    AppFixture fixture;
    fixture.app->showMainWindow();
    AppFixture::settle();
    fixture.app->mainWindow()->model().setSelectedFiles({ p("a.mp3") });
    fixture.app->mainWindow()->close();

    QSignalSpy posts(&NotificationHub::instance(), &NotificationHub::addFilesFromFinder);
    fixture.app->appDelegate().openFiles({ p("b.mov"), p("c.wav") });
    AppFixture::settle();
    EXPECT_TRUE(fixture.app->mainWindow()->isVisible());
    EXPECT_EQ(listed(fixture), (QStringList { p("a.mp3"), p("b.mov"), p("c.wav") }));
    // Files opened while the window is hidden go straight to it, so no post is made.
    EXPECT_EQ(posts.count(), 0);
}

// Handed over while the main window exists but is hidden, files already
// listed are left out as they are while it is shown; a file named twice in
// one request and not yet listed comes twice.
TEST(AppDelegateRouting, FilesHandedOverWhileHiddenSkipThoseListedAlready)
{
    AppFixture fixture;
    fixture.app->showMainWindow();
    AppFixture::settle();
    ContentView& model = fixture.app->mainWindow()->model();
    model.setSelectedFiles({ p("a.mp3"), p("b.mov") });

    fixture.app->mainWindow()->close();
    // a.mp3 is already listed, so showing the window adds nothing.
    fixture.app->appDelegate().openFiles({ p("a.mp3") });
    AppFixture::settle();
    EXPECT_TRUE(fixture.app->mainWindow()->isVisible());
    EXPECT_EQ(model.selectedFiles(), (QStringList { p("a.mp3"), p("b.mov") }));

    fixture.app->mainWindow()->close();
    // b.mov is skipped as already listed. c.wav appears twice because files are only checked
    // against the list, not against each other in one request.
    fixture.app->appDelegate().openFiles({ p("b.mov"), p("c.wav"), p("c.wav") });
    AppFixture::settle();
    EXPECT_EQ(
        model.selectedFiles(), (QStringList { p("a.mp3"), p("b.mov"), p("c.wav"), p("c.wav") }));

    // A request of listed files only changes nothing and tells nothing.
    fixture.app->mainWindow()->close();
    fixture.app->appDelegate().openFiles({ p("a.mp3"), p("c.wav") });
    AppFixture::settle();
    EXPECT_EQ(
        model.selectedFiles(), (QStringList { p("a.mp3"), p("b.mov"), p("c.wav"), p("c.wav") }));
    // A request of only listed files raises no alert and leaves nothing queued.
    EXPECT_TRUE(fixture.alerts.alerts.isEmpty());
    EXPECT_TRUE(PendingFileURLs::isEmpty());
}

TEST(AppDelegateRouting, OpenedUrlIsPostedAsAOneElementList)
{
    AppFixture fixture;
    QSignalSpy posts(&NotificationHub::instance(), &NotificationHub::addFilesFromFinder);
    // The opened path is posted at once as a one-element list, here with no window shown.
    fixture.app->postOpenedURL(p("a.mp3"));
    ASSERT_EQ(posts.count(), 1);
    EXPECT_EQ(posts.first().first().toStringList(), (QStringList { p("a.mp3") }));
}

TEST(AppDelegateRouting, MainWindowIsSizedForItsScreenWhenShown)
{
    AppFixture fixture;
    fixture.app->showMainWindow();
    AppFixture::settle();
    MainWindow* window = fixture.app->mainWindow();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Quorvane"));
    // The size comes from sizeMainWindow applied to the screen's available area. It stays within
    // the 900×600 minimum and the 2000×1400 maximum checked below.
    EXPECT_EQ(window->size(), sizeMainWindow(window->screen()->availableGeometry().size()));
    EXPECT_EQ(window->minimumSize(), QSize(900, 600));
    EXPECT_EQ(window->maximumSize(), QSize(2000, 1400));
}
