#include "MainWindowTestSupport.h"

#include "Quorvane/controls/AccessibleEvents.h"
#include "Quorvane/core/FileThread.h"
#include "Quorvane/mainwindow/ElidedLabel.h"
#include "Quorvane/mainwindow/FileListAccessible.h"
#include "Quorvane/mainwindow/FileListModel.h"
#include "Quorvane/mainwindow/FileListView.h"
#include "Quorvane/mainwindow/FileSymbols.h"
#include "Quorvane/mainwindow/FilesCardWidget.h"
#include "Quorvane/mainwindow/FilesEmptyStateView.h"
#include "platform/foundation/Console.h"
#include "support/RecordingFileSystemCalls.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QDrag>
#include <QDragEnterEvent>
#include <QFile>
#include <QFileDialog>
#include <QLocale>
#include <QMimeData>
#include <QMouseEvent>
#include <QMutex>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>
#include <QWaitCondition>

#include <gtest/gtest.h>

using namespace Quorvane;
using mainwindowtest::ModelFixture;
using platform::foundation::Console;

namespace
{

// The card on its own, shown, over a model with alerts recorded.
struct CardFixture : ModelFixture {
    FilesCardWidget card { *model };

    CardFixture()
    {
        card.resize(520, 560);
        card.show();
    }

    ContentView& files() { return *model; }
    FileListView* list() { return card.fileList(); }
    QWidget* viewport() { return card.fileList()->viewport(); }
    QModelIndex row(int index) { return list()->fileListModel()->index(index); }
    QPoint rowCentre(int index) { return list()->visualRect(row(index)).center(); }
    QVariant rowData(int index, int role) { return row(index).data(role); }
};

QStringList media(const QStringList& letters)
{
    QStringList paths;
    for (const QString& letter : letters)
        paths.append(QStringLiteral("/media/") + letter + QStringLiteral(".mov"));
    return paths;
}

// Sends a drag over `target` at `point` and drops it there, as the platform
// would.
void dragAndDrop(QWidget* target, QPoint point, const QMimeData* data, bool settle = true)
{
    QDragEnterEvent enter(point, Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, {});
    QApplication::sendEvent(target, &enter);
    QDragMoveEvent move(point, Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, {});
    QApplication::sendEvent(target, &move);
    QDropEvent drop(point, Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, {});
    QApplication::sendEvent(target, &drop);
    if (settle)
        QCoreApplication::processEvents();
}

// The card, active (coming to the front looks again: that passes before any
// look is counted), and a folder "share" for a drive double.
struct ShareFixture : CardFixture {
    const QString drive = dir.file(QStringLiteral("share"));

    ShareFixture()
    {
        EXPECT_TRUE(QTest::qWaitForWindowActive(&card));
        EXPECT_TRUE(QDir().mkpath(drive));
    }
};

QMimeData* textDrag(const QString& text)
{
    auto* data = new QMimeData;
    data->setText(text);
    return data;
}

// What a file manager offers: the URLs, and their paths as text too.
QMimeData* fileManagerDrag(const QStringList& paths)
{
    auto* data = new QMimeData;
    QList<QUrl> urls;
    for (const QString& path : paths)
        urls.append(QUrl::fromLocalFile(path));
    data->setUrls(urls);
    data->setText(paths.join(QLatin1Char('\n')));
    return data;
}

// A network drive that stops answering: a look at a path in `folder` waits
// until the drive is released, on any thread but the window's. There the
// look is recorded and answered at once, so that a window asking the disk
// on its own thread fails the test instead of hanging it.
class StalledDrive : public testsupport::RecordingFileSystemCalls
{
public:
    explicit StalledDrive(const QString& folder)
        : folder_(folder + QLatin1Char('/'))
    {
    }
    ~StalledDrive() override
    {
        release();
        // No look may still be under way in this table when it goes.
        fileThread().waitForDone();
    }

    void stall()
    {
        QMutexLocker lock(&mutex_);
        stalled_ = true;
    }
    // Stalls after the look has read the disk: its answer is there but does
    // not reach the window until the drive is released.
    void stallAfterLooking()
    {
        QMutexLocker lock(&mutex_);
        stalled_ = true;
        afterLooking_ = true;
    }
    void release()
    {
        QMutexLocker lock(&mutex_);
        stalled_ = false;
        answering_.wakeAll();
    }
    // Lets the looks waiting now go on; later ones stall as before.
    void passWaitingLooks()
    {
        QMutexLocker lock(&mutex_);
        ++passes_;
        answering_.wakeAll();
    }
    // The looks waiting for the drive at the moment.
    int waiting() const
    {
        QMutexLocker lock(&mutex_);
        return waiting_;
    }
    // How often the file `name` was looked at.
    int looksAt(const QString& name) const
    {
        const std::vector<Call> looks = stats();
        return int(std::count_if(looks.begin(), looks.end(),
            [&](const Call& call) { return call.text == QStringLiteral("stat ") + name; }));
    }
    // The looks made on the window's thread.
    QStringList looksOnWindowThread() const
    {
        QStringList found;
        for (const Call& call : stats()) {
            if (call.thread == QCoreApplication::instance()->thread())
                found.append(call.text);
        }
        return found;
    }

    int stat(const QString& path, struct stat& info) override
    {
        if (!path.startsWith(folder_) || QThread::currentThread() == qApp->thread())
            return RecordingFileSystemCalls::stat(path, info);
        QMutexLocker lock(&mutex_);
        const bool afterLooking = afterLooking_;
        int result = 0;
        if (afterLooking)
            result = RecordingFileSystemCalls::stat(path, info);
        const int pass = passes_;
        ++waiting_;
        while (stalled_ && passes_ == pass)
            answering_.wait(&mutex_);
        --waiting_;
        return afterLooking ? result : RecordingFileSystemCalls::stat(path, info);
    }

private:
    const QString folder_;
    mutable QMutex mutex_;
    QWaitCondition answering_;
    bool stalled_ = true;
    bool afterLooking_ = false;
    int passes_ = 0;
    int waiting_ = 0;
};

QString makeFile(const QString& path, qint64 size)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.resize(size);
    return path;
}

// Lets every look already handed to the file thread end and its answer reach the list.
void settleSizeLooks()
{
    for (int i = 0; i < 3; ++i) {
        fileThread().waitForDone();
        QCoreApplication::processEvents();
    }
}

} // namespace

TEST(FilesCard, EmptyStateHighlightsWhileFilesAreDraggedOverTheListBand)
{
    CardFixture fixture;
    FilesEmptyStateView* empty = fixture.card.emptyState();
    EXPECT_TRUE(empty->isVisible());
    EXPECT_FALSE(fixture.card.fileList()->isVisible());
    EXPECT_FALSE(fixture.card.clearButton()->isEnabled());
    EXPECT_TRUE(fixture.card.addButton()->isEnabled());
    EXPECT_EQ(empty->symbolName(), QStringLiteral("doc.on.doc"));

    std::unique_ptr<QMimeData> files(fileManagerDrag({ QStringLiteral("/m/a.mp4") }));
    QWidget* band = fixture.card.listBand();
    QDragEnterEvent enter(band->rect().center(), Qt::CopyAction, files.get(), Qt::LeftButton, {});
    QApplication::sendEvent(empty, &enter);
    EXPECT_TRUE(enter.isAccepted());
    EXPECT_TRUE(fixture.files().isDragOver());
    EXPECT_TRUE(empty->isHighlighted());
    EXPECT_EQ(empty->symbolName(), QStringLiteral("plus.circle.fill"));
    QDragLeaveEvent leave;
    QApplication::sendEvent(band, &leave);
    EXPECT_FALSE(fixture.files().isDragOver());
    EXPECT_FALSE(empty->isHighlighted());

    // Text alone is no file drop; the header band takes no drops at all.
    std::unique_ptr<QMimeData> text(textDrag(QStringLiteral("/m/a.mp4")));
    QDragEnterEvent textEnter(
        band->rect().center(), Qt::CopyAction, text.get(), Qt::LeftButton, {});
    QApplication::sendEvent(band, &textEnter);
    EXPECT_FALSE(textEnter.isAccepted());
    EXPECT_FALSE(fixture.files().isDragOver());
    EXPECT_FALSE(fixture.card.addButton()->parentWidget()->acceptDrops());
}

TEST(FilesCard, ClearEmptiesTheListAndIsOnlyEnabledWithFiles)
{
    CardFixture fixture;
    fixture.files().setSelectedFiles(media({ "A", "B" }));
    EXPECT_TRUE(fixture.card.clearButton()->isEnabled());
    EXPECT_TRUE(fixture.card.fileList()->isVisible());
    EXPECT_FALSE(fixture.card.emptyState()->isVisible());
    EXPECT_EQ(fixture.card.clearButton()->accessibleName(), QStringLiteral("Clear"));
    EXPECT_EQ(fixture.card.addButton()->accessibleName(), QStringLiteral("Add"));
    QTest::mouseClick(fixture.card.clearButton(), Qt::LeftButton);
    EXPECT_TRUE(fixture.files().selectedFiles().isEmpty());
    EXPECT_FALSE(fixture.card.clearButton()->isEnabled());
    EXPECT_TRUE(fixture.card.emptyState()->isVisible());
}

TEST(FilesCard, RowsShowNameFolderSizeAndTypeAsPlainText)
{
    CardFixture fixture;
    const QString sized = fixture.dir.file(QStringLiteral("<b>take 1.wmv"));
    {
        QFile file(sized);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(1500, 'x'));
    }
    fixture.files().setSelectedFiles({ sized, QStringLiteral("/gone/clip.MP4") });
    FileListView* list = fixture.list();
    ASSERT_EQ(list->fileListModel()->rowCount(), 2);

    EXPECT_EQ(fixture.rowData(0, FileListModel::nameRole), QStringLiteral("<b>take 1.wmv"));
    EXPECT_EQ(fixture.rowData(0, FileListModel::folderRole), fixture.dir.path());
    // The size comes from the file thread.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return fixture.rowData(0, FileListModel::sizeTextRole) == QStringLiteral("2 KB"); },
        10'000));
    EXPECT_FALSE(fixture.rowData(0, FileListModel::isLastRole).toBool());
    // wmv: a generic document
    EXPECT_EQ(FileSymbols::typeSymbolFor(sized, list->palette()).name, QStringLiteral("doc"));
    EXPECT_EQ(list->fileListModel()->copyableText(0),
        QStringLiteral("<b>take 1.wmv\n") + fixture.dir.path() + QStringLiteral("\n2 KB"));

    // no readable size, no badge
    EXPECT_EQ(fixture.rowData(1, FileListModel::sizeTextRole), QString());
    settleSizeLooks();
    EXPECT_EQ(fixture.rowData(1, FileListModel::sizeTextRole), QString());
    EXPECT_TRUE(fixture.rowData(1, FileListModel::isLastRole).toBool());
    EXPECT_EQ(FileSymbols::typeSymbolFor(QStringLiteral("/gone/clip.MP4"), list->palette()).name,
        QStringLiteral("video"));

    // Tooltips: the whole name and folder as plain text, "Drag to reorder"
    // elsewhere on the row, none over the remove button.
    const QString nameTip = list->toolTipAt(list->nameRect(0).center());
    EXPECT_TRUE(nameTip.contains(QStringLiteral("take 1.wmv")));
    EXPECT_FALSE(nameTip.contains(QStringLiteral("<b>")));
    EXPECT_EQ(list->toolTipAt(list->folderRect(1).center()), QStringLiteral("/gone"));
    const QRect second = list->visualRect(fixture.row(1));
    EXPECT_EQ(list->toolTipAt(QPoint(second.left() + 30, second.center().y())),
        QStringLiteral("Drag to reorder"));
    EXPECT_EQ(list->toolTipAt(list->removeButtonRect(1).center()), QString());

    // The size is read again when the window comes to the front.
    QFile(sized).resize(3'400'000);
    EXPECT_EQ(fixture.rowData(0, FileListModel::sizeTextRole), QStringLiteral("2 KB"));
    QEvent activate(QEvent::WindowActivate);
    QApplication::sendEvent(list, &activate);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return fixture.rowData(0, FileListModel::sizeTextRole) == QStringLiteral("3.4 MB");
        },
        10'000));
}

// Adding a file on a drive that stops answering: the row is there at once,
// named and placed, without a size; the size follows when the drive answers.
TEST(FilesCard, AFileOnAStalledDriveIsListedAtOnceAndItsSizeFollows)
{
    ShareFixture fixture;
    const QString& drive = fixture.drive;
    const QString song = makeFile(drive + QStringLiteral("/song.wav"), 1500);
    StalledDrive stalled(drive);
    FileListView* list = fixture.list();
    FileListModel* rows = list->fileListModel();
    QSignalSpy changed(rows, &QAbstractItemModel::dataChanged);

    fixture.files().addFile(song);
    ASSERT_EQ(rows->rowCount(), 1);
    EXPECT_EQ(fixture.rowData(0, FileListModel::nameRole), QStringLiteral("song.wav"));
    EXPECT_EQ(fixture.rowData(0, FileListModel::sizeTextRole), QString());
    ASSERT_TRUE(QTest::qWaitFor([&] { return stalled.waiting() == 1; }, 10'000));

    // While the drive stalls the window goes on: the row is painted, read
    // aloud and copied without a size.
    EXPECT_FALSE(fixture.card.grab().isNull());
    QCoreApplication::processEvents();
    EXPECT_EQ(fixture.rowData(0, FileListModel::sizeTextRole), QString());
    QAccessibleInterface* row = QAccessible::queryAccessibleInterface(list)->child(0);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->text(QAccessible::Name), QStringLiteral("song.wav"));
    EXPECT_EQ(row->text(QAccessible::Description), drive);
    list->setFocus();
    list->setCurrentIndex(fixture.row(0));
    QTest::keyClick(list, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("song.wav\n") + drive);
    EXPECT_EQ(stalled.waiting(), 1);

    stalled.release();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return fixture.rowData(0, FileListModel::sizeTextRole) == QStringLiteral("2 KB"); },
        10'000));
    EXPECT_TRUE(std::any_of(changed.begin(), changed.end(), [](const QList<QVariant>& change) {
        return change.at(0).toModelIndex().row() == 0
            && change.at(2).value<QList<int>>().contains(FileListModel::sizeTextRole);
    }));
    EXPECT_EQ(row->text(QAccessible::Description), drive + QStringLiteral(", 2 KB"));
    QTest::keyClick(list, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
        QStringLiteral("song.wav\n") + drive + QStringLiteral("\n2 KB"));
    // Asked for again and again while the drive stalled, looked at once.
    EXPECT_EQ(stalled.looksAt(QStringLiteral("song.wav")), 1);

    // The window comes to the front with the file grown and the drive
    // stalled again: the row keeps the size it had until the new one comes.
    stalled.stall();
    QFile(song).resize(3'400'000);
    QEvent activate(QEvent::WindowActivate);
    QApplication::sendEvent(list, &activate);
    EXPECT_EQ(fixture.rowData(0, FileListModel::sizeTextRole), QStringLiteral("2 KB"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return stalled.waiting() == 1; }, 10'000));
    EXPECT_EQ(fixture.rowData(0, FileListModel::sizeTextRole), QStringLiteral("2 KB"));
    stalled.release();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return fixture.rowData(0, FileListModel::sizeTextRole) == QStringLiteral("3.4 MB");
        },
        10'000));

    EXPECT_EQ(stalled.looksOnWindowThread(), QStringList());
}

// A look that has read the file but not yet answered when the window comes
// to the front again answers for the time it was asked, not for the new
// refresh: the refresh looks again once it answers, and shows what it reads.
TEST(FilesCard, ALookAskedBeforeTheWindowCameToTheFrontDoesNotAnswerForIt)
{
    ShareFixture fixture;
    const QString& drive = fixture.drive;
    const QString song = makeFile(drive + QStringLiteral("/song.wav"), 1500);
    StalledDrive stalled(drive);
    stalled.stallAfterLooking();
    FileListView* list = fixture.list();
    const auto sizeShown = [&] { return fixture.rowData(0, FileListModel::sizeTextRole); };

    fixture.files().addFile(song);
    EXPECT_EQ(sizeShown(), QString());
    ASSERT_TRUE(QTest::qWaitFor([&] { return stalled.waiting() == 1; }, 10'000));

    // The look has read 1500 bytes; the file grows and the window comes to
    // the front before its answer is delivered.
    QFile(song).resize(3'400'000);
    QEvent activate(QEvent::WindowActivate);
    QApplication::sendEvent(list, &activate);
    EXPECT_EQ(sizeShown(), QString());
    stalled.passWaitingLooks();
    // The earlier answer is shown, and the refresh looks again: its own look
    // has read the file and waits.
    ASSERT_TRUE(QTest::qWaitFor([&] { return sizeShown() == QStringLiteral("2 KB"); }, 10'000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return stalled.waiting() == 1; }, 10'000));
    EXPECT_EQ(sizeShown(), QStringLiteral("2 KB"));
    EXPECT_EQ(stalled.looksAt(QStringLiteral("song.wav")), 2);

    stalled.release();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return sizeShown() == QStringLiteral("3.4 MB"); }, 10'000));
    settleSizeLooks();
    EXPECT_EQ(sizeShown(), QStringLiteral("3.4 MB"));
    EXPECT_EQ(stalled.looksAt(QStringLiteral("song.wav")), 2);
    EXPECT_EQ(stalled.looksOnWindowThread(), QStringList());
}

// Answers that come after their row has gone land on no other row; a file
// listed twice is looked at once and both its rows show its size.
TEST(FilesCard, SizesThatComeAfterTheirRowHasGoneLandNowhere)
{
    ShareFixture fixture;
    const QString& drive = fixture.drive;
    const QString small = makeFile(drive + QStringLiteral("/small.wav"), 1500);
    const QString large = makeFile(drive + QStringLiteral("/large.wav"), 3'400'000);
    const QString later = makeFile(drive + QStringLiteral("/later.wav"), 1500);
    StalledDrive stalled(drive);
    FileListModel* rows = fixture.list()->fileListModel();
    const auto sizeOf = [&](int row) { return fixture.rowData(row, FileListModel::sizeTextRole); };

    fixture.files().setSelectedFiles({ small, large, large });
    for (int row = 0; row < 3; ++row)
        EXPECT_EQ(sizeOf(row), QString());
    ASSERT_TRUE(QTest::qWaitFor([&] { return stalled.waiting() == 1; }, 10'000));
    fixture.files().removeFile(small);
    ASSERT_EQ(rows->rowCount(), 2);
    stalled.release();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return sizeOf(0) == QStringLiteral("3.4 MB"); }, 10'000));
    settleSizeLooks();
    EXPECT_EQ(sizeOf(0), QStringLiteral("3.4 MB"));
    EXPECT_EQ(sizeOf(1), QStringLiteral("3.4 MB"));
    EXPECT_EQ(stalled.looksAt(QStringLiteral("large.wav")), 1);

    // The list cleared while a look is under way, then the same file again.
    stalled.stall();
    fixture.files().setSelectedFiles({ later });
    EXPECT_EQ(sizeOf(0), QString());
    ASSERT_TRUE(QTest::qWaitFor([&] { return stalled.waiting() == 1; }, 10'000));
    fixture.files().clearFiles();
    EXPECT_EQ(rows->rowCount(), 0);
    fixture.files().setSelectedFiles({ later });
    EXPECT_EQ(sizeOf(0), QString());
    stalled.release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return sizeOf(0) == QStringLiteral("2 KB"); }, 10'000));
    settleSizeLooks();
    EXPECT_EQ(rows->rowCount(), 1);

    EXPECT_EQ(stalled.looksOnWindowThread(), QStringList());
}

// Thousands of files come at once and every row is asked for its size (an
// assistive tool walking the list): each file is looked up once, off the
// window's thread.
TEST(FilesCard, SizesOfThousandsOfFilesAreLookedUpOnceEach)
{
    ShareFixture fixture;
    StalledDrive stalled(fixture.drive);
    QStringList many;
    for (int i = 0; i < 3'000; ++i)
        many.append(fixture.drive + QStringLiteral("/take %1.wav").arg(i));
    FileListModel* rows = fixture.list()->fileListModel();

    fixture.files().addFinderFilesTask(many);
    ASSERT_TRUE(QTest::qWaitFor([&] { return rows->rowCount() == 3'000; }, 10'000));
    for (int row = 0; row < rows->rowCount(); ++row)
        EXPECT_EQ(fixture.rowData(row, FileListModel::sizeTextRole), QString());
    ASSERT_TRUE(QTest::qWaitFor([&] { return stalled.waiting() == 1; }, 10'000));
    stalled.release();
    settleSizeLooks();

    EXPECT_EQ(stalled.looksOnWindowThread(), QStringList());
    for (const int i : { 0, 1'234, 2'999 })
        EXPECT_EQ(stalled.looksAt(QStringLiteral("take %1.wav").arg(i)), 1);
}

TEST(FilesCard, RemoveButtonShowsOnHoverAndRemovesEveryEntryOfItsFile)
{
    CardFixture fixture;
    fixture.files().setSelectedFiles(media({ "A", "B", "A" }));
    FileListView* list = fixture.list();
    EXPECT_EQ(list->hoveredRow(), -1);
    EXPECT_EQ(list->hoverAmount(2), 0);
    const QPoint over = fixture.rowCentre(2);
    QMouseEvent move(QEvent::MouseMove, over, fixture.viewport()->mapToGlobal(over), Qt::NoButton,
        Qt::NoButton, {});
    QApplication::sendEvent(fixture.viewport(), &move);
    EXPECT_EQ(list->hoveredRow(), 2);
    EXPECT_TRUE(QTest::qWaitFor([&] { return list->hoverAmount(2) == 1.0; }, 2000));

    QTest::mouseClick(fixture.viewport(), Qt::LeftButton, {}, list->removeButtonRect(2).center());
    EXPECT_EQ(fixture.files().selectedFiles(), media({ "B" }));
    QCoreApplication::processEvents();
    EXPECT_EQ(list->fileListModel()->rowCount(), 1);
    EXPECT_EQ(fixture.rowData(0, FileListModel::pathRole), media({ "B" }).first());
    EXPECT_TRUE(fixture.rowData(0, FileListModel::isLastRole).toBool());
}

TEST(FilesCard, RowDraggedOntoAnotherRowMovesItsFileThere)
{
    CardFixture fixture;
    fixture.files().setSelectedFiles(media({ "A", "B", "C", "D" }));
    FileListView* list = fixture.list();
    std::unique_ptr<QMimeData> payload(FileListView::dragPayload(0));
    EXPECT_EQ(payload->formats(), QStringList { QStringLiteral("text/plain") });
    EXPECT_EQ(payload->text(), QStringLiteral("0"));

    const QPoint target = fixture.rowCentre(2);
    QDragEnterEvent enter(target, Qt::MoveAction, payload.get(), Qt::LeftButton, {});
    QApplication::sendEvent(fixture.viewport(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    EXPECT_EQ(enter.dropAction(), Qt::MoveAction);
    EXPECT_EQ(list->dropTargetRow(), 2);
    // The target follows the pointer.
    QDragMoveEvent over(fixture.rowCentre(1), Qt::MoveAction, payload.get(), Qt::LeftButton, {});
    QApplication::sendEvent(fixture.viewport(), &over);
    EXPECT_EQ(list->dropTargetRow(), 1);
    QDropEvent drop(target, Qt::MoveAction, payload.get(), Qt::LeftButton, {});
    QApplication::sendEvent(fixture.viewport(), &drop);
    EXPECT_TRUE(drop.isAccepted());
    EXPECT_EQ(list->dropTargetRow(), -1);
    // The move runs in its own step after the drop, to the row under the
    // pointer at the drop.
    EXPECT_EQ(fixture.files().selectedFiles(), media({ "A", "B", "C", "D" }));
    QCoreApplication::processEvents();
    EXPECT_EQ(fixture.files().selectedFiles(), media({ "B", "C", "A", "D" }));
}

// What the platform's drag does for a row dragged onto another one: the
// drop lands on the target row, and the drag reports a move.
class DraggingFileList : public FileListView
{
public:
    using FileListView::FileListView;
    QPoint dropAt;
    QString carried;

protected:
    Qt::DropAction execDrag(QDrag& drag) override
    {
        carried = drag.mimeData()->text();
        dragAndDrop(viewport(), dropAt, drag.mimeData(), false);
        return Qt::MoveAction;
    }
};

TEST(FilesCard, AnAcceptedRowDragLeavesEveryFileListed)
{
    ModelFixture fixture;
    fixture.model->setSelectedFiles(media({ "A", "B", "C", "D" }));
    DraggingFileList list(*fixture.model);
    list.resize(400, 300);
    list.show();
    list.dropAt = list.visualRect(list.model()->index(0, 0)).center();
    // Pressing a row and pulling it starts the row's drag.
    const QPoint start = list.visualRect(list.model()->index(3, 0)).center();
    QTest::mousePress(list.viewport(), Qt::LeftButton, {}, start);
    QTest::mouseMove(list.viewport(), start + QPoint(0, -10));
    QTest::mouseMove(list.viewport(), start + QPoint(0, -30));
    QTest::mouseRelease(list.viewport(), Qt::LeftButton, {}, start + QPoint(0, -30));
    QCoreApplication::processEvents();
    EXPECT_EQ(list.carried, QStringLiteral("3"));
    EXPECT_EQ(fixture.model->selectedFiles(), media({ "D", "A", "B", "C" }));
    EXPECT_EQ(list.fileListModel()->rowCount(), 4);
    EXPECT_EQ(list.draggingRow(), -1);
    EXPECT_EQ(list.dropTargetRow(), -1);

    // A drag whose drop is taken elsewhere (no row under it) moves nothing
    // and removes nothing.
    list.dropAt = QPoint(5, list.viewport()->height() - 5);
    QTest::mousePress(list.viewport(), Qt::LeftButton, {}, start);
    QTest::mouseMove(list.viewport(), start + QPoint(0, -10));
    QTest::mouseMove(list.viewport(), start + QPoint(0, -30));
    QTest::mouseRelease(list.viewport(), Qt::LeftButton, {}, start + QPoint(0, -30));
    QCoreApplication::processEvents();
    EXPECT_EQ(fixture.model->selectedFiles(), media({ "D", "A", "B", "C" }));
}

TEST(FilesCard, TextDroppedOnARowIsReadAsASourcePosition)
{
    const struct {
        const char* text;
        QStringList after;
    } cases[] = {
        { "2", { "C", "A", "B", "D" } }, { "x", { "A", "B", "C", "D" } },
        { " 2", { "A", "B", "C", "D" } }, { "99", { "A", "B", "C", "D" } },
        { "0", { "A", "B", "C", "D" } }, // the row onto itself
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.text);
        CardFixture fixture;
        fixture.files().setSelectedFiles(media({ "A", "B", "C", "D" }));
        std::unique_ptr<QMimeData> text(textDrag(QString::fromLatin1(entry.text)));
        dragAndDrop(fixture.viewport(), fixture.rowCentre(0), text.get());
        EXPECT_EQ(fixture.files().selectedFiles(), media(entry.after));
        EXPECT_TRUE(fixture.alerts.alerts.isEmpty());
    }
}

TEST(FilesCard, FilesDroppedOnTheListOrOnARowAreAdded)
{
    CardFixture fixture;
    fixture.files().setSelectedFiles(media({ "A", "B" }));
    // File managers send the paths as text as well; over a row that text
    // is no row position.
    std::unique_ptr<QMimeData> onRow(
        fileManagerDrag({ QStringLiteral("/in/0.mp3"), QStringLiteral("/in/1") }));
    // Over a row the band tracks the file drag; leaving the list ends it.
    QDragEnterEvent enter(fixture.rowCentre(1), Qt::CopyAction, onRow.get(), Qt::LeftButton, {});
    QApplication::sendEvent(fixture.viewport(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    EXPECT_TRUE(fixture.files().isDragOver());
    EXPECT_EQ(fixture.list()->dropTargetRow(), -1);
    QDragLeaveEvent leave;
    QApplication::sendEvent(fixture.viewport(), &leave);
    EXPECT_FALSE(fixture.files().isDragOver());
    dragAndDrop(fixture.viewport(), fixture.rowCentre(0), onRow.get());
    EXPECT_EQ(
        fixture.files().selectedFiles(), (media({ "A", "B" }) << QStringLiteral("/in/0.mp3")));
    ASSERT_EQ(fixture.alerts.alerts.size(), 1);
    EXPECT_TRUE(fixture.alerts.alerts.first().informativeText.startsWith(
        QStringLiteral("The file '1' is not")));
    EXPECT_FALSE(fixture.files().isDragOver());

    std::unique_ptr<QMimeData> onBand(fileManagerDrag(
        { QStringLiteral("/in/x.mkv"), QStringLiteral("/in/y.txt"), QStringLiteral("/in/z.m4a") }));
    QDragEnterEvent bandEnter(
        QPoint(5, 5), Qt::CopyAction | Qt::MoveAction, onBand.get(), Qt::LeftButton, {});
    QApplication::sendEvent(fixture.card.listBand(), &bandEnter);
    EXPECT_EQ(bandEnter.dropAction(), Qt::CopyAction);
    QDropEvent drop(QPoint(5, 5), Qt::CopyAction | Qt::MoveAction, onBand.get(), Qt::LeftButton,
        Qt::ShiftModifier);
    drop.setDropAction(Qt::MoveAction); // proposed: a move
    QApplication::sendEvent(fixture.card.listBand(), &drop);
    EXPECT_TRUE(drop.isAccepted());
    EXPECT_EQ(drop.dropAction(), Qt::CopyAction); // the original stays where it is
    QCoreApplication::processEvents();
    EXPECT_EQ(fixture.files().selectedFiles().mid(3), (QStringList { "/in/x.mkv", "/in/z.m4a" }));
    EXPECT_EQ(fixture.alerts.alerts.size(), 2);
    EXPECT_FALSE(fixture.files().isDragOver());
}

TEST(FilesCard, TheKeyboardMovesTheCurrentRowMovesItsFileAndRemovesIt)
{
    CardFixture fixture;
    fixture.files().setSelectedFiles(media({ "A", "B", "C", "D" }));
    FileListView* list = fixture.list();
    EXPECT_EQ(list->accessibleName(), QStringLiteral("Files"));
    EXPECT_EQ(list->focusPolicy(), Qt::StrongFocus);
    fixture.card.activateWindow();
    list->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->hasFocus(); }, 2000));
    // Tabbing in makes the first row current, outlined with its remove button.
    EXPECT_EQ(list->currentIndex().row(), 0);
    EXPECT_TRUE(list->showsKeyboardFocus(0));

    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Up);
    EXPECT_EQ(list->currentIndex().row(), 1);
    EXPECT_EQ(fixture.files().selectedFiles(), media({ "A", "B", "C", "D" }));

    Console::Capture console;
    QTest::keyClick(list, Qt::Key_Down, Qt::AltModifier);
    EXPECT_EQ(fixture.files().selectedFiles(), media({ "A", "C", "B", "D" }));
    EXPECT_EQ(list->currentIndex().row(), 2); // the current row goes with its file
    QTest::keyClick(list, Qt::Key_Up, Qt::AltModifier);
    QTest::keyClick(list, Qt::Key_Up, Qt::AltModifier);
    QTest::keyClick(list, Qt::Key_Up, Qt::AltModifier); // already at the top
    EXPECT_EQ(fixture.files().selectedFiles(), media({ "B", "A", "C", "D" }));
    EXPECT_EQ(list->currentIndex().row(), 0);
    EXPECT_EQ(console.lines().filter(QStringLiteral("Moved file")),
        (QStringList { "✅ Moved file from index 1 to 2", "✅ Moved file from index 2 to 1",
            "✅ Moved file from index 1 to 0" }));

    QTest::keyClick(list, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("B.mov\n/media"));

    // Delete removes the current file; the next one takes its place and the
    // focus stays in the list.
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Delete);
    EXPECT_EQ(fixture.files().selectedFiles(), media({ "B", "C", "D" }));
    EXPECT_EQ(list->currentIndex().row(), 1);
    EXPECT_TRUE(list->hasFocus());
    QTest::keyClick(list, Qt::Key_End);
    QTest::keyClick(list, Qt::Key_Delete);
    EXPECT_EQ(fixture.files().selectedFiles(), media({ "B", "C" }));
    EXPECT_EQ(list->currentIndex().row(), 1);
    EXPECT_TRUE(list->hasFocus());
}

TEST(FilesCard, ScreenReadersSeeRowsNamedByFileWithAPressableRemoveButton)
{
    CardFixture fixture;
    fixture.files().setSelectedFiles(
        { QStringLiteral("/m/intro.mp4"), QStringLiteral("/m/clip.mov"),
            QStringLiteral("/m/outro.wav"), QStringLiteral("/m/intro.mp4") });
    FileListView* list = fixture.list();
    QAccessibleInterface* files = QAccessible::queryAccessibleInterface(list);
    ASSERT_NE(files, nullptr);
    EXPECT_EQ(files->role(), QAccessible::List);
    EXPECT_EQ(files->text(QAccessible::Name), QStringLiteral("Files"));
    ASSERT_EQ(files->childCount(), 4);

    QAccessibleInterface* row = files->child(1);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->role(), QAccessible::ListItem);
    EXPECT_EQ(row->text(QAccessible::Name), QStringLiteral("clip.mov"));
    EXPECT_EQ(row->text(QAccessible::Description), QStringLiteral("/m"));
    EXPECT_EQ(row->parent(), files);
    EXPECT_EQ(files->indexOfChild(row), 1);
    EXPECT_EQ(files->childAt(row->rect().center().x(), row->rect().center().y()), row);
    ASSERT_EQ(row->childCount(), 1);
    QAccessibleInterface* remove = row->child(0);
    EXPECT_EQ(remove->role(), QAccessible::Button);
    EXPECT_EQ(remove->text(QAccessible::Name), QStringLiteral("Remove clip.mov"));
    EXPECT_EQ(remove->parent(), row);
    EXPECT_EQ(row->indexOfChild(remove), 0);
    EXPECT_EQ(row->childAt(remove->rect().center().x(), remove->rect().center().y()), remove);

    // Pressing it removes the file; the row's place now holds the next file.
    ASSERT_NE(remove->actionInterface(), nullptr);
    EXPECT_EQ(remove->actionInterface()->actionNames(),
        QStringList { QAccessibleActionInterface::pressAction() });
    remove->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(fixture.files().selectedFiles(),
        (QStringList { "/m/intro.mp4", "/m/outro.wav", "/m/intro.mp4" }));
    EXPECT_EQ(files->childCount(), 3);
    EXPECT_EQ(files->child(1)->text(QAccessible::Name), QStringLiteral("outro.wav"));
    EXPECT_EQ(
        files->child(1)->child(0)->text(QAccessible::Name), QStringLiteral("Remove outro.wav"));

    // A file listed twice leaves twice; rows past the end are gone.
    files->child(2)->child(0)->actionInterface()->doAction(
        QAccessibleActionInterface::pressAction());
    EXPECT_EQ(fixture.files().selectedFiles(), QStringList { "/m/outro.wav" });
    EXPECT_EQ(files->childCount(), 1);
    EXPECT_EQ(files->child(2), nullptr);
    EXPECT_FALSE(row->isValid());

    // The keyboard's current row is the focused child.
    fixture.card.activateWindow();
    list->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->hasFocus(); }, 2000));
    ASSERT_NE(files->focusChild(), nullptr);
    EXPECT_EQ(files->focusChild()->text(QAccessible::Name), QStringLiteral("outro.wav"));
    EXPECT_TRUE(files->focusChild()->state().focused);
}

// Entering the list names its current row, the one that wears the ring, and
// only that: Qt names the list alone as it takes the focus. Leaving it and
// coming back names the row again; a row chosen while the list has no focus
// is not named until it takes the focus.
TEST(FilesCard, TakingTheFocusNamesTheCurrentRow)
{
    CardFixture fixture;
    fixture.files().setSelectedFiles(media({ "A", "B", "C" }));
    QStringList heard;
    struct SinkGuard {
        ~SinkGuard() { setAccessibleEventSinkForTesting({}); }
    } guard;
    setAccessibleEventSinkForTesting([&](QAccessibleEvent* event) {
        if (event->type() == QAccessible::Focus)
            heard.append(event->accessibleInterface()->text(QAccessible::Name));
    });
    auto* other = new QPushButton(QStringLiteral("elsewhere"), &fixture.card);
    other->show();
    fixture.card.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&fixture.card));
    other->setFocus(Qt::TabFocusReason);
    fixture.list()->setCurrentIndex(fixture.row(1));

    const struct {
        const char* what;
        int row;
        QStringList expected;
    } steps[] = { { "entered on B", 1, { "B.mov" } }, { "entered again on C", 2, { "C.mov" } } };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        other->setFocus(Qt::TabFocusReason);
        fixture.list()->setCurrentIndex(fixture.row(step.row));
        QCoreApplication::processEvents();
        heard.clear();
        fixture.list()->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !heard.isEmpty(); }, 2000));
        QCoreApplication::processEvents();
        EXPECT_EQ(heard, step.expected);
    }
}

// Rows that come and go reach assistive tools as children changes of the
// list: each row that came with its own position, the first row about to
// go for each removal. Rows from the change on are made anew, so a tool
// that kept them cannot read a file that is no longer there.
TEST(FilesCard, RowChangesReachAssistiveToolsRowByRow)
{
    CardFixture fixture;
    ContentView& files = fixture.files();
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(fixture.list());
    ASSERT_NE(list, nullptr);
    struct Heard {
        QAccessible::Event type;
        int index;
        QString name;
    };
    QList<Heard> heard;
    struct SinkGuard {
        ~SinkGuard() { setAccessibleEventSinkForTesting({}); }
    } guard;
    setAccessibleEventSinkForTesting([&](QAccessibleEvent* event) {
        // The notice of how many files came is another test's.
        if (event->type() == QAccessible::ObjectShow || event->type() == QAccessible::ObjectHide)
            return;
        QAccessibleInterface* row = event->accessibleInterface();
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->parent(), list);
        heard.append({ event->type(), list->indexOfChild(row), row->text(QAccessible::Name) });
    });
    const auto expectHeard = [&](const char* what, const QList<Heard>& expected) {
        SCOPED_TRACE(what);
        EXPECT_EQ(heard.size(), expected.size());
        for (qsizetype i = 0; i < std::min(heard.size(), expected.size()); ++i) {
            EXPECT_EQ(heard[i].type, expected[i].type) << i;
            EXPECT_EQ(heard[i].index, expected[i].index) << i;
            EXPECT_EQ(heard[i].name, expected[i].name) << i;
        }
        heard.clear();
    };
    const QAccessible::Event added = QAccessible::ObjectCreated;
    const QAccessible::Event going = QAccessible::ObjectDestroyed;

    files.setSelectedFiles(media({ "A", "B", "A", "C", "D" }));
    expectHeard("first files",
        { { added, 0, "A.mov" }, { added, 1, "B.mov" }, { added, 2, "A.mov" },
            { added, 3, "C.mov" }, { added, 4, "D.mov" } });
    files.setSelectedFiles(files.selectedFiles() + media({ "E", "F" }));
    expectHeard("appended", { { added, 5, "E.mov" }, { added, 6, "F.mov" } });
    // A file listed twice leaves from two places, the later one first.
    files.removeFile(media({ "A" }).first());
    expectHeard("removed twice", { { going, 2, "A.mov" }, { going, 0, "A.mov" } });
    ASSERT_EQ(files.selectedFiles(), media({ "B", "C", "D", "E", "F" }));

    // Rows before a change keep their identity; those from it on do not.
    const QAccessible::Id kept = QAccessible::uniqueId(list->child(1));
    const QAccessible::Id moved = QAccessible::uniqueId(list->child(3));
    files.removeFile(media({ "D" }).first());
    expectHeard("removed one", { { going, 2, "D.mov" } });
    EXPECT_EQ(QAccessible::accessibleInterface(kept), list->child(1));
    EXPECT_EQ(QAccessible::accessibleInterface(moved), nullptr);
    EXPECT_EQ(list->child(2)->text(QAccessible::Name), QStringLiteral("E.mov"));

    files.moveFile(0, 2);
    ASSERT_EQ(files.selectedFiles(), media({ "C", "E", "B", "F" }));
    expectHeard("moved", { { added, 0, "C.mov" } });
    files.setSelectedFiles(media({ "X", "Y" }));
    expectHeard("a new list", { { added, 0, "X.mov" } });
    files.clearFiles();
    expectHeard("cleared", { { going, 0, "X.mov" } });

    // Of ten thousand files in one change, the first rows are announced;
    // the bus is not held for the rest.
    QStringList many;
    for (int i = 0; i < 10'000; ++i)
        many.append(QStringLiteral("/media/take %1.mov").arg(i));
    files.addFinderFilesTask(many);
    ASSERT_EQ(heard.size(), announcedRowsLimit);
    for (int i = 0; i < announcedRowsLimit; ++i)
        EXPECT_EQ(heard[i].index, i);
    EXPECT_EQ(heard.last().name, QStringLiteral("take %1.mov").arg(announcedRowsLimit - 1));
}

// A removed row hands the focus to the row that takes its place, which is
// named to screen readers once the list has settled; the last row hands it
// to Add, not to a nameless part of the card.
TEST(FilesCard, RemovingARowHandsTheFocusOnAndNamesWhereItWent)
{
    CardFixture fixture;
    fixture.files().setSelectedFiles(media({ "A", "B", "C" }));
    FileListView* list = fixture.list();
    QStringList focused;
    struct SinkGuard {
        ~SinkGuard() { setAccessibleEventSinkForTesting({}); }
    } guard;
    setAccessibleEventSinkForTesting([&](QAccessibleEvent* event) {
        if (event->type() == QAccessible::Focus)
            if (QAccessibleInterface* target = event->accessibleInterface())
                focused.append(target->text(QAccessible::Name));
    });
    fixture.card.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&fixture.card));
    list->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->hasFocus(); }, 2000));

    const struct {
        const char* what;
        int row;
        QString named;
        QStringList left;
    } steps[] = {
        { "the middle row", 1, QStringLiteral("C.mov"), media({ "A", "C" }) },
        { "the bottom row", 1, QStringLiteral("A.mov"), media({ "A" }) },
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        list->setCurrentIndex(fixture.row(step.row));
        QCoreApplication::processEvents();
        focused.clear();
        QTest::keyClick(list, Qt::Key_Delete);
        EXPECT_EQ(fixture.files().selectedFiles(), step.left);
        EXPECT_TRUE(list->hasFocus());
        ASSERT_TRUE(QTest::qWaitFor([&] { return !focused.isEmpty(); }, 2000));
        QCoreApplication::processEvents();
        EXPECT_EQ(focused.last(), step.named) << focused.join(u", ").toStdString();
    }

    QTest::keyClick(list, Qt::Key_Delete);
    EXPECT_TRUE(fixture.files().selectedFiles().isEmpty());
    EXPECT_TRUE(fixture.card.addButton()->hasFocus())
        << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className()
                                        : "nothing");
}

// Files that join the list are counted aloud once they have all come.
TEST(FilesCard, FilesThatComeAreCountedAloud)
{
    CardFixture fixture;
    QStringList said;
    struct SinkGuard {
        ~SinkGuard() { setAccessibleEventSinkForTesting({}); }
    } guard;
    setAccessibleEventSinkForTesting([&](QAccessibleEvent* event) {
        if (event->type() == QAccessible::ObjectShow)
            said.append(event->accessibleInterface()->text(QAccessible::Name));
    });
    fixture.files().setSelectedFiles(media({ "A", "B" }));
    fixture.files().addFinderFilesTask(media({ "C" }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !said.isEmpty(); }, 2000));
    QTest::qWait(2 * FilesCardWidget::addedNoticeDelay);
    EXPECT_EQ(said, QStringList { "3 files added" });

    said.clear();
    fixture.files().addFinderFilesTask(media({ "D" }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !said.isEmpty(); }, 2000));
    EXPECT_EQ(said, QStringList { "1 file added" });
    EXPECT_EQ(FilesCardWidget::filesAddedText(10'000), QLocale().toString(10'000) + " files added");
}

TEST(FilesCard, TenThousandFilesAreListedAndShown)
{
    CardFixture fixture;
    QStringList many;
    for (int i = 0; i < 10'000; ++i)
        many.append(QStringLiteral("/media/take %1.mov").arg(i, 5, 10, QLatin1Char('0')));
    FileListModel* rows = fixture.list()->fileListModel();
    QSignalSpy inserted(rows, &QAbstractItemModel::rowsInserted);
    QSignalSpy reset(rows, &QAbstractItemModel::modelReset);
    QSignalSpy changes(&fixture.files(), &ContentView::fieldChanged);

    // Handed over by a second launch: one change of the list, rows inserted.
    fixture.files().addFinderFilesTask(many);
    EXPECT_EQ(fixture.files().selectedFiles().size(), 10'000);
    EXPECT_EQ(rows->rowCount(), 10'000);
    EXPECT_EQ(inserted.size(), 1);
    EXPECT_EQ(reset.size(), 0);

    // Handed over again with 5,000 new ones: the listed half is left out.
    QStringList overlapping = many.mid(5'000);
    for (int i = 10'000; i < 15'000; ++i)
        overlapping.append(QStringLiteral("/media/take %1.mov").arg(i));
    fixture.files().addFinderFilesTask(overlapping);
    EXPECT_EQ(rows->rowCount(), 15'000);
    EXPECT_EQ(inserted.size(), 2);

    // Dropped from a file manager: a thousand files join in one change.
    QStringList urls;
    for (int i = 0; i < 1'000; ++i)
        urls.append(QUrl::fromLocalFile(QStringLiteral("/drop/%1.wav").arg(i)).toString());
    changes.clear();
    fixture.files().handleFileDrop(urls);
    QCoreApplication::processEvents();
    EXPECT_EQ(rows->rowCount(), 16'000);
    EXPECT_EQ(inserted.size(), 3);
    EXPECT_EQ(reset.size(), 0);
    int listChanges = 0;
    for (const QList<QVariant>& change : changes)
        listChanges
            += change.first().value<ContentView::Field>() == ContentView::Field::selectedFiles;
    EXPECT_EQ(listChanges, 1);

    // Shown: the view paints the rows in sight, down to the last one.
    FileListView* list = fixture.list();
    list->scrollToBottom();
    QCoreApplication::processEvents();
    EXPECT_FALSE(fixture.card.grab().isNull());
    const QRect last = list->visualRect(rows->index(rows->rowCount() - 1));
    EXPECT_TRUE(list->viewport()->rect().intersects(last));
    EXPECT_EQ(rows->index(15'999).data(FileListModel::nameRole), QStringLiteral("999.wav"));
}

TEST(FilesCard, AddOpensAWindowModalDialogForSeveralMediaFiles)
{
    CardFixture fixture;
    fixture.files().setSelectedFiles(media({ "A" }));
    QTest::mouseClick(fixture.card.addButton(), Qt::LeftButton);
    QFileDialog* panel = fixture.card.openPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->windowModality(), Qt::WindowModal);
    EXPECT_EQ(panel->fileMode(), QFileDialog::ExistingFiles);
    EXPECT_EQ(panel->nameFilters(), ContentView::openPanelNameFilters());
    EXPECT_TRUE(panel->nameFilters().first().contains(QStringLiteral("*.MOV")));

    emit panel->filesSelected({ QStringLiteral("/m/CLIP.MOV"), QStringLiteral("/m/b.wav") });
    EXPECT_EQ(fixture.files().selectedFiles(),
        (media({ "A" }) << QStringLiteral("/m/CLIP.MOV") << QStringLiteral("/m/b.wav")));
    panel->reject();
    QCoreApplication::processEvents();
}
