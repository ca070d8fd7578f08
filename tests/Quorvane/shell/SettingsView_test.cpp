/*
 * Tests SettingsView's appearance picker and default-folder row against the defaults that the
 * ShellTest fixture provides. The helpers find widgets the way a user sees them: buttons by their
 * text, checked segments among System, Light and Dark, and the shown path as the first widget
 * whose accessible name starts with a slash. Each test changes the defaults or clicks, turns the
 * event loop, then compares the stored value, the checked segments, the palettes and the shown
 * path.
 */
#include "AppearanceTestSupport.h"

#include "Quorvane/shell/SettingsView.h"

#include <QAbstractButton>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QTest>

using namespace Quorvane;

namespace
{

class SettingsViewTest : public shelltest::ShellTest
{
protected:
    // Returns the first button whose text matches exactly. When none matches it records a
    // non-fatal failure naming the text and returns null.
    static QAbstractButton* button(const QWidget& view, const QString& text)
    {
        for (QAbstractButton* b : view.findChildren<QAbstractButton*>()) {
            if (b->text() == text)
                return b;
        }
        ADD_FAILURE() << "no button " << text.toStdString();
        return nullptr;
    }
    static QStringList checkedSegments(const QWidget& view)
    {
        QStringList checked;
        // Each name is checked on its own, so an empty list means no segment is checked and two
        // names would mean two are.
        for (const char* name : { "System", "Light", "Dark" }) {
            if (button(view, QString::fromLatin1(name))->isChecked())
                checked << QString::fromLatin1(name);
        }
        return checked;
    }
    static QString shownPath(const QWidget& view)
    {
        for (QWidget* w : view.findChildren<QWidget*>()) {
            // Only a leading slash is tested, so a relative path is not found and an empty string
            // comes back.
            if (w->accessibleName().startsWith(QLatin1Char('/')))
                return w->accessibleName();
        }
        return {};
    }
};

TEST_F(SettingsViewTest, FirstLaunchShowsSystemAndTheMainWindowsDefaultFolder)
{
    SettingsView view;
    view.show();
    runEventLoopTurns();
    EXPECT_EQ(checkedSegments(view), QStringList { "System" });
    EXPECT_EQ(view.model().appearanceMode(), "System");
    // The view reports System while the key stays unwritten, so the default comes from the key
    // being absent.
    EXPECT_FALSE(defaults().contains(QStringLiteral("appearanceMode")));
    // The folder the main window uses while the key holds nothing.
    EXPECT_EQ(shownPath(view), QDir::homePath() + "/Downloads");
    EXPECT_EQ(view.model().defaultOutputDirectoryPath(), QDir::homePath() + "/Downloads");
}

TEST_F(SettingsViewTest, ChoosingAThemeStoresItAndEveryWindowFollows)
{
    const QColor systemWindow = appWindowColour();
    SettingsView first;
    SettingsView second;
    // A plain widget that is not a settings view shows that the theme reaches other windows too.
    QWidget mainWindow;
    first.show();
    second.show();
    mainWindow.show();
    runEventLoopTurns();

    QTest::mouseClick(button(first, "Dark"), Qt::LeftButton);
    // The key is read before the event loop turns, so the click stores it straight away. The
    // palettes are compared only after the turns.
    EXPECT_EQ(defaults().string(QStringLiteral("appearanceMode")), "Dark");
    runEventLoopTurns();
    const QColor dark = darkPalette().color(QPalette::Window);
    EXPECT_EQ(mainWindow.palette().color(QPalette::Window), dark);
    EXPECT_EQ(second.palette().color(QPalette::Window), dark);
    EXPECT_EQ(checkedSegments(first), QStringList { "Dark" });
    EXPECT_EQ(checkedSegments(second), QStringList { "Dark" })
        << "both pickers show the stored value";

    // Clicking in the second view must update the first, so both pickers follow the stored value
    // and not their own clicks.
    QTest::mouseClick(button(second, "System"), Qt::LeftButton);
    runEventLoopTurns();
    EXPECT_EQ(defaults().string(QStringLiteral("appearanceMode")), "System");
    EXPECT_EQ(mainWindow.palette().color(QPalette::Window), systemWindow);
    EXPECT_EQ(checkedSegments(first), QStringList { "System" });
}

TEST_F(SettingsViewTest, ShowingTheWindowAppliesTheStoredAppearanceAgain)
{
    defaults().setString(QStringLiteral("appearanceMode"), QStringLiteral("Light"));
    SettingsView view;
    // The appearance changes after construction and before show, so a light result can only come
    // from show applying the stored value again.
    setAppearance(AppearanceMode::dark); // changed behind the window's back
    view.show();
    runEventLoopTurns();
    EXPECT_EQ(appWindowColour(), lightPalette().color(QPalette::Window));
    EXPECT_EQ(checkedSegments(view), QStringList { "Light" });
}

TEST_F(SettingsViewTest, UnknownStoredAppearanceSelectsNoSegmentAndChangesNothing)
{
    // Lowercase "dark" matches none of the segment names, so it counts as an unknown value.
    defaults().setString(QStringLiteral("appearanceMode"), QStringLiteral("dark"));
    setAppearance(AppearanceMode::light);
    SettingsView view;
    view.show();
    runEventLoopTurns();
    EXPECT_TRUE(checkedSegments(view).isEmpty());
    EXPECT_EQ(appWindowColour(), lightPalette().color(QPalette::Window));

    // A segment can still be chosen from there.
    QTest::mouseClick(button(view, "Dark"), Qt::LeftButton);
    runEventLoopTurns();
    EXPECT_EQ(checkedSegments(view), QStringList { "Dark" });
    EXPECT_EQ(appWindowColour(), darkPalette().color(QPalette::Window));
}

TEST_F(SettingsViewTest, StoredFolderIsShownEachTimeTheWindowIsShown)
{
    SettingsView view;
    // The path is set after construction, so the shown value must be read at show time, not when
    // the view is built.
    defaults().setString(QStringLiteral("defaultOutputDirectoryPath"), "/nowhere/yet");
    view.show();
    runEventLoopTurns();
    // A path that does not exist is shown without a check. Choose... is
    // described by the folder it changes.
    EXPECT_EQ(shownPath(view), "/nowhere/yet");
    EXPECT_EQ(button(view, "Choose...")->accessibleDescription(), "/nowhere/yet");

    view.hide();
    // The path is written while the view is hidden, so the second show must pick up the new value.
    defaults().setString(QStringLiteral("defaultOutputDirectoryPath"), "/written/by/main/window");
    view.show();
    runEventLoopTurns();
    EXPECT_EQ(shownPath(view), "/written/by/main/window");
    EXPECT_EQ(button(view, "Choose...")->accessibleDescription(), "/written/by/main/window");
}

TEST_F(SettingsViewTest, FolderChooserStoresTheChosenPathOnly)
{
    QDir(dir_.path()).mkpath("start");
    QDir(dir_.path()).mkpath("chosen");
    const QString start = dir_.file("start");
    const QString chosen = dir_.file("chosen");
    defaults().setString(QStringLiteral("defaultOutputDirectoryPath"), start);
    SettingsView view;
    view.show();
    runEventLoopTurns();

    // Cancel changes nothing.
    QTest::mouseClick(button(view, "Choose..."), Qt::LeftButton);
    QFileDialog* chooser = view.folderChooser();
    ASSERT_NE(chooser, nullptr);
    EXPECT_TRUE(chooser->isVisible());
    EXPECT_EQ(chooser->windowModality(), Qt::WindowModal);
    EXPECT_EQ(chooser->fileMode(), QFileDialog::Directory);
    EXPECT_EQ(chooser->labelText(QFileDialog::Accept), "Choose Default Output Directory");
    // Canonical paths are compared so that symlinks in the temporary folder's path do not break
    // the match.
    EXPECT_EQ(QDir(chooser->directory()).canonicalPath(), QDir(start).canonicalPath());
    chooser->reject();
    runEventLoopTurns();
    EXPECT_EQ(defaults().string(QStringLiteral("defaultOutputDirectoryPath")), start);
    EXPECT_EQ(shownPath(view), start);

    QTest::mouseClick(button(view, "Choose..."), Qt::LeftButton);
    chooser = view.folderChooser();
    ASSERT_NE(chooser, nullptr);
    chooser->selectFile(chosen);
    // QFileDialog declares accept as protected, so the call goes through QDialog, where it is
    // public, and still reaches the dialog's override.
    static_cast<QDialog*>(chooser)->accept();
    runEventLoopTurns();
    const QString stored = defaults().string(QStringLiteral("defaultOutputDirectoryPath")).value();
    EXPECT_EQ(QDir(stored).canonicalPath(), QDir(chosen).canonicalPath());
    EXPECT_EQ(shownPath(view), stored);
    // No bookmark and no write test: those belong to the main window.
    EXPECT_FALSE(defaults().contains(QStringLiteral("outputDirectoryBookmark")));
    EXPECT_FALSE(QFile::exists(chosen + "/.qvn_write_test"));
    // After the accepted choice no chooser remains.
    EXPECT_EQ(view.folderChooser(), nullptr);
}

} // namespace
