/*
 * Points the settings file at a directory so every write fails. It then checks the alert
 * presenter: no alert at launch, one alert naming the file after the first failed write, and no
 * second alert after further failed writes in the same run.
 */
#include "ShellTestSupport.h"

#include "Quorvane/mainwindow/ContentView.h"
#include "Quorvane/shell/MainWindow.h"

#include <QDir>

#include <gtest/gtest.h>

using namespace Quorvane;
using platform::foundation::UserDefaults;
using shelltest::AppFixture;

// A folder where the settings file should be: every write fails, and the
// person is told once, naming the file, however many settings follow.
TEST(SettingsNotWritable, ToldOncePerRunNamingTheFile)
{
    AppFixture fixture;
    const QString blocked = fixture.dir.file(QStringLiteral("blocked.ini"));
    ASSERT_TRUE(QDir().mkpath(blocked));
    UserDefaults::setStandardFileForTesting(blocked);

    fixture.app->showMainWindow();
    AppFixture::settle();
    EXPECT_TRUE(fixture.alerts.alerts.isEmpty());

    ContentView& model = fixture.app->mainWindow()->model();
    model.setDefaultOutputDirectoryPath(QStringLiteral("/media/out"));
    AppFixture::settle();
    ASSERT_EQ(fixture.alerts.alerts.size(), 1);
    EXPECT_TRUE(fixture.alerts.alerts.first().informativeText.contains(blocked))
        << fixture.alerts.alerts.first().informativeText.toStdString();

    model.setDefaultOutputDirectoryPath(QStringLiteral("/media/other"));
    // A direct UserDefaults write also fails, returning false, yet adds no alert.
    EXPECT_FALSE(UserDefaults::standard().setString(QStringLiteral("k"), QStringLiteral("v")));
    AppFixture::settle();
    EXPECT_EQ(fixture.alerts.alerts.size(), 1);
}
