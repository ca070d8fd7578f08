/*
 * Checks how the output-folder card and the model behave together: the source-folder toggle,
 * choosing a folder, and the write probe. The toggle copies the first selected file's folder into
 * the model and dims the row. A chosen folder is stored at once. Its write test runs later on the
 * file thread, and any warning is raised only after `batchtests::settleFileWork()` has let that
 * work finish. `RecordingFileSystemCalls` injects errno failures and records which thread each
 * disk call ran on, so the tests can make a folder read-only and check where the probe ran.
 */
#include "MainWindowTestSupport.h"

#include "Quorvane/mainwindow/MainWindowView.h"
#include "Quorvane/mainwindow/MiddleElidedLabel.h"
#include "Quorvane/mainwindow/OutputDirectoryGroup.h"
#include "Quorvane/mainwindow/OutputDirectoryWriteProbe.h"
#include "support/RecordingFileSystemCalls.h"
#include "support/Utf8String.h"

#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

#include <cerrno>

using namespace Quorvane;
using mainwindowtest::BatchModelFixture;

namespace
{

using testsupport::s;

// Refuses every new file, as a read-only folder does for anyone but root.
class ReadOnlyDrive
{
public:
    // Sets EROFS for every `writeNewFile` call in the recorder this object owns, so a write probe
    // run while it exists finds the folder read-only.
    ReadOnlyDrive() { calls_.failing[QStringLiteral("writeNewFile")] = EROFS; }

private:
    testsupport::RecordingFileSystemCalls calls_;
};

} // namespace

TEST(OutputOptions, UseSourceDirectoryTakesTheFirstFilesFolderAndGreysTheRow)
{
    BatchModelFixture f;
    ContentView& m = *f.model;
    MainWindowView view(m);
    auto* group = view.findChild<OutputDirectoryGroup*>();
    ASSERT_NE(group, nullptr);
    auto* toggle = view.findChild<QCheckBox*>(s("useSourceDirectory"));
    ASSERT_NE(toggle, nullptr);
    const QString downloads = m.outputDirectory();
    // Reads the opacity of the effect set on the row. The cast expects the row to carry a
    // `QGraphicsOpacityEffect`, and its values are checked as 0.6 and 1.0 below.
    auto opacity = [group] {
        return static_cast<QGraphicsOpacityEffect*>(group->row()->graphicsEffect())->opacity();
    };

    // No files: only the look changes.
    toggle->setChecked(true);
    // With no files selected there is no source folder to take, so the output folder keeps the
    // Downloads value read before the toggle.
    EXPECT_TRUE(m.useSourceDirectory());
    EXPECT_EQ(m.outputDirectory(), downloads);
    EXPECT_FALSE(group->changeButton()->isEnabled());
    // The off look is the row dimmed to 0.6 and the heading in the placeholder colour. Turning the
    // option off brings back 1.0 and `WindowText`.
    EXPECT_DOUBLE_EQ(opacity(), 0.6);
    EXPECT_EQ(group->heading()->foregroundRole(), QPalette::PlaceholderText);
    toggle->setChecked(false);

    // Two folders: the first file's wins; turning it off leaves it there.
    m.setSelectedFiles({ f.makeFile(s("one/a.wav")), f.makeFile(s("two/b.wav")) });
    // `one/a.wav` is listed first, so the folder `one` is taken and `two` is ignored.
    toggle->setChecked(true);
    EXPECT_EQ(m.outputDirectory(), f.dir.file(s("one")));
    EXPECT_EQ(group->pathLabel()->fullText(), f.dir.file(s("one")));
    EXPECT_EQ(group->pathLabel()->toolTip(), MiddleElidedLabel::plainToolTip(f.dir.file(s("one"))));
    toggle->setChecked(false);
    // Unchecking does not bring back Downloads. The folder taken from the file stays the output
    // folder.
    EXPECT_EQ(m.outputDirectory(), f.dir.file(s("one")));
    EXPECT_TRUE(group->changeButton()->isEnabled());
    EXPECT_DOUBLE_EQ(opacity(), 1.0);
    EXPECT_EQ(group->heading()->foregroundRole(), QPalette::WindowText);
    // The path entry is not touched by this option.
    EXPECT_FALSE(f.defaults.contains(s("defaultOutputDirectoryPath")));

    // A folder name that looks like markup reads as written.
    m.setOutputDirectory(s("/tmp/<b>loud</b>"));
    // `PlainText` stops the label from drawing `<b>` as bold. The tooltip, which is rich text,
    // escapes the brackets so they show as typed.
    EXPECT_EQ(group->pathLabel()->textFormat(), Qt::PlainText);
    EXPECT_EQ(group->pathLabel()->fullText(), s("/tmp/<b>loud</b>"));
    EXPECT_TRUE(group->pathLabel()->toolTip().contains(s("&lt;b&gt;loud&lt;/b&gt;")));
}

TEST(OutputOptions, ChosenFolderIsStoredAndAReadOnlyOneWarns)
{
    BatchModelFixture f;
    ContentView& m = *f.model;
    const QString first = f.dir.file(s("first"));
    const QString second = f.dir.file(s("second"));
    QDir().mkpath(first);
    QDir().mkpath(second);

    // The trailing slash is dropped: the model and both stored keys hold `first` without it.
    m.useChosenOutputDirectory(first + s("/"));
    // Lets the probe for `first` finish before alerts and the folder's contents are checked.
    batchtests::settleFileWork();
    EXPECT_EQ(m.outputDirectory(), first);
    EXPECT_EQ(f.defaults.string(s("defaultOutputDirectoryPath")), first);
    // The bookmark entry holds the path's UTF-8 bytes in this setup.
    EXPECT_EQ(f.defaults.data(s("outputDirectoryBookmark")), first.toUtf8());
    EXPECT_TRUE(f.alerts.alerts.isEmpty());
    // The real write test leaves nothing behind.
    EXPECT_TRUE(
        QDir(first).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());

    // A read-only folder still becomes the output folder, stored twice; the
    // warning comes once the chooser has returned.
    ReadOnlyDrive readOnly;
    // Runs while `readOnly` is alive, so this probe's new-file write fails with EROFS.
    m.useChosenOutputDirectory(second);
    EXPECT_EQ(m.outputDirectory(), second);
    EXPECT_EQ(f.defaults.string(s("defaultOutputDirectoryPath")), second);
    EXPECT_EQ(f.defaults.data(s("outputDirectoryBookmark")), second.toUtf8());
    // The folder and both keys are already set, but the probe's answer only arrives with the file
    // work that `settleFileWork` runs.
    EXPECT_TRUE(f.alerts.alerts.isEmpty());
    batchtests::settleFileWork();
    ASSERT_EQ(f.alerts.alerts.size(), 1);
    EXPECT_EQ(f.alerts.alerts.first().title, s("Quorvane"));
    EXPECT_EQ(f.alerts.alerts.first().informativeText,
        s("Warning: Selected directory may not be writable. Please try selecting a different "
          "location such as Downloads or Desktop."));
}

// The write test asks the disk on the file thread, and an answer about a
// folder that is no longer the chosen one raises nothing.
TEST(OutputOptions, TheWriteTestLeavesTheWindowsThreadAndOnlyTheLastChoiceWarns)
{
    BatchModelFixture f;
    ContentView& m = *f.model;
    const QString readOnly = f.dir.file(s("read-only"));
    const QString writable = f.dir.file(s("writable"));
    QDir().mkpath(readOnly);
    QDir().mkpath(writable);
    testsupport::RecordingFileSystemCalls calls;
    // Called before each recorded disk call, it returns the errno to inject. It gives EROFS for a
    // new-file write under `readOnly/` and 0 (no failure) for every other call.
    calls.before = [&](const QString& kind, const QStringList& paths) {
        return kind == s("writeNewFile") && paths.first().startsWith(readOnly + s("/")) ? EROFS
                                                                                       : 0;
    };

    // Two choices in a row: the read-only probe fails, but `writable` is chosen before that answer
    // is handled, so no alert appears.
    m.useChosenOutputDirectory(readOnly);
    m.useChosenOutputDirectory(writable);
    batchtests::settleFileWork();
    EXPECT_EQ(m.outputDirectory(), writable);
    EXPECT_TRUE(f.alerts.alerts.isEmpty());

    // Now `readOnly` is the last choice, so its failing probe raises the single alert.
    m.useChosenOutputDirectory(readOnly);
    batchtests::settleFileWork();
    EXPECT_EQ(f.alerts.alerts.size(), 1);

    int probes = 0;
    // Every `writeNewFile` call is one probe. None may run on the test's thread, which is the
    // window's thread.
    for (const auto& call : calls.calls()) {
        if (!call.text.startsWith(s("writeNewFile")))
            continue;
        ++probes;
        EXPECT_NE(call.thread, QThread::currentThread()) << call.text.toStdString();
    }
    // Three probes in all: `readOnly`, `writable`, then `readOnly` again.
    EXPECT_EQ(probes, 3);
}

TEST(OutputOptions, WriteTestNeverTouchesAUsersFile)
{
    testsupport::TempDir dir;
    // A user's file already sits at `.qvn_write_test`. The probe must neither overwrite it nor
    // delete it.
    const QString existing = dir.file(s(".qvn_write_test"));
    QFile file(existing);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("mine");
    file.close();
    EXPECT_TRUE(OutputDirectoryWriteProbe::canWrite(dir.path()));
    QFile again(existing);
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    EXPECT_EQ(again.readAll(), QByteArray("mine"));
    // Exactly one entry is left, the user's file, so whatever the probe wrote was removed.
    EXPECT_EQ(
        QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(),
        1);
    // A folder that does not exist is reported as not writable.
    EXPECT_FALSE(OutputDirectoryWriteProbe::canWrite(dir.file(s("missing"))));
}

TEST(OutputOptions, CardControlsAreNamedAsTheyReadAndChangeOpensTheChooser)
{
    BatchModelFixture f;
    MainWindowView view(*f.model);
    const char* labels[] = { "Include settings in filename", "Overwrite existing files",
        "Create subfolder", "Use source file directory" };
    for (const char* label : labels) {
        QCheckBox* found = nullptr;
        // Keeps the last box whose text matches. If no box matches, the ASSERT below stops the
        // test.
        for (QCheckBox* box : view.findChildren<QCheckBox*>())
            if (box->text() == s(label))
                found = box;
        ASSERT_NE(found, nullptr) << label;
        EXPECT_EQ(found->accessibleName(), s(label));
        // Each of the four starts checked except "Use source file directory".
        EXPECT_TRUE(found->isChecked() == (s(label) != s("Use source file directory")));
        EXPECT_FALSE(found->toolTip().isEmpty());
    }
    auto* box = view.findChild<QCheckBox*>(s("createSubfolders"));
    // The box and the model stay in step both ways: unchecking clears the model, and setting the
    // model checks the box.
    box->setChecked(false);
    EXPECT_FALSE(f.model->createSubfolders());
    f.model->setCreateSubfolders(true);
    EXPECT_TRUE(box->isChecked());

    auto* group = view.findChild<OutputDirectoryGroup*>();
    EXPECT_EQ(group->changeButton()->accessibleName(), s("Change..."));
    EXPECT_EQ(group->pathLabel()->textFormat(), Qt::PlainText);
    // Clicking Change opens the folder dialog, which `directoryDialog` then returns.
    group->changeButton()->click();
    QFileDialog* dialog = group->directoryDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), s("Select where to save converted files"));
    // The starting folder is checked only where a home Downloads folder exists.
    if (QFileInfo(ContentView::homeDownloadsPath()).isDir()) {
        EXPECT_EQ(QDir(dialog->directory()).absolutePath(), ContentView::homeDownloadsPath());
    }
    // Closes the dialog without a choice.
    dialog->reject();
}
