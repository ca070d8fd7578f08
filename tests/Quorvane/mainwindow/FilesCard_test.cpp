#include "MainWindowTestSupport.h"

#include "Quorvane/mainwindow/AutomatorFileRowView.h"
#include "Quorvane/mainwindow/ElidedLabel.h"
#include "Quorvane/mainwindow/FilesCardWidget.h"
#include "Quorvane/mainwindow/FilesEmptyStateView.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDragEnterEvent>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

using namespace Quorvane;
using mainwindowtest::ModelFixture;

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
    AutomatorFileRowView* row(int index) { return card.rows().at(index); }
};

QStringList media(const QStringList& letters)
{
    QStringList paths;
    for (const QString& letter : letters)
        paths.append(QStringLiteral("/media/") + letter + QStringLiteral(".mov"));
    return paths;
}

// Sends a drag over `target` and drops it there, as the platform would.
void dragAndDrop(QWidget* target, QMimeData* data)
{
    const QPoint centre = target->rect().center();
    QDragEnterEvent enter(centre, Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, {});
    QApplication::sendEvent(target, &enter);
    QDropEvent drop(centre, Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, {});
    QApplication::sendEvent(target, &drop);
    QCoreApplication::processEvents();
}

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
    ASSERT_EQ(fixture.card.rows().size(), 2u);

    AutomatorFileRowView* first = fixture.row(0);
    EXPECT_EQ(first->accessibleName(), QStringLiteral("<b>take 1.wmv"));
    EXPECT_EQ(first->nameLabel()->fullText(), QStringLiteral("<b>take 1.wmv"));
    EXPECT_EQ(first->nameLabel()->textFormat(), Qt::PlainText);
    EXPECT_EQ(first->folderLabel()->fullText(), fixture.dir.path());
    EXPECT_FALSE(first->nameLabel()->toolTip().contains(QStringLiteral("<b>")));
    EXPECT_TRUE(first->sizeBadge()->isVisible());
    EXPECT_EQ(first->sizeBadge()->text(), QStringLiteral("2 KB"));
    EXPECT_EQ(first->typeSymbolName(), QStringLiteral("doc")); // wmv: a generic document
    EXPECT_FALSE(first->isLast());

    AutomatorFileRowView* second = fixture.row(1);
    EXPECT_FALSE(second->sizeBadge()->isVisible()); // no readable size, no badge
    EXPECT_EQ(second->typeSymbolName(), QStringLiteral("video"));
    EXPECT_TRUE(second->isLast());
    EXPECT_EQ(second->index(), 1);

    // The size is read again when the window comes to the front.
    QFile(sized).resize(3'400'000);
    QEvent activate(QEvent::WindowActivate);
    QApplication::sendEvent(first, &activate);
    EXPECT_EQ(first->sizeBadge()->text(), QStringLiteral("3.4 MB"));
}

TEST(FilesCard, RemoveButtonShowsOnHoverAndRemovesEveryEntryOfItsFile)
{
    CardFixture fixture;
    fixture.files().setSelectedFiles(media({ "A", "B", "A" }));
    AutomatorFileRowView* row = fixture.row(2);
    QAbstractButton* remove = row->removeButton();
    EXPECT_EQ(remove->accessibleName(), QStringLiteral("Remove"));
    EXPECT_TRUE(remove->toolTip().isEmpty());
    EXPECT_FALSE(row->isHovered());
    row->setIsHovered(true);
    EXPECT_TRUE(row->isHovered());
    QTest::mouseClick(remove, Qt::LeftButton);
    EXPECT_EQ(fixture.files().selectedFiles(), media({ "B" }));
    QCoreApplication::processEvents();
    EXPECT_EQ(fixture.card.rows().size(), 1u);
    EXPECT_EQ(fixture.row(0)->file(), media({ "B" }).first());
    EXPECT_TRUE(fixture.row(0)->isLast());
}

TEST(FilesCard, RowDraggedOntoAnotherRowMovesItsFileThere)
{
    CardFixture fixture;
    fixture.files().setSelectedFiles(media({ "A", "B", "C", "D" }));
    AutomatorFileRowView* target = fixture.row(2);
    QMimeData* payload = AutomatorFileRowView::dragPayload(fixture.row(0)->index());
    EXPECT_EQ(payload->formats(), QStringList { QStringLiteral("text/plain") });
    EXPECT_EQ(payload->text(), QStringLiteral("0"));

    QDragEnterEvent enter(target->rect().center(), Qt::MoveAction, payload, Qt::LeftButton, {});
    QApplication::sendEvent(target, &enter);
    EXPECT_TRUE(enter.isAccepted());
    EXPECT_EQ(enter.dropAction(), Qt::MoveAction);
    EXPECT_TRUE(target->isDropTarget());
    QDropEvent drop(target->rect().center(), Qt::MoveAction, payload, Qt::LeftButton, {});
    QApplication::sendEvent(target, &drop);
    EXPECT_TRUE(drop.isAccepted());
    EXPECT_FALSE(target->isDropTarget());
    // The move runs in its own step after the drop.
    EXPECT_EQ(fixture.files().selectedFiles(), media({ "A", "B", "C", "D" }));
    QCoreApplication::processEvents();
    EXPECT_EQ(fixture.files().selectedFiles(), media({ "B", "C", "A", "D" }));
    delete payload;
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
        dragAndDrop(fixture.row(0), text.get());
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
    // Over a row the band tracks the file drag; leaving the row ends it.
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, onRow.get(), Qt::LeftButton, {});
    QApplication::sendEvent(fixture.row(1), &enter);
    EXPECT_TRUE(enter.isAccepted());
    EXPECT_TRUE(fixture.files().isDragOver());
    EXPECT_FALSE(fixture.row(1)->isDropTarget());
    QDragLeaveEvent leave;
    QApplication::sendEvent(fixture.row(1), &leave);
    EXPECT_FALSE(fixture.files().isDragOver());
    dragAndDrop(fixture.row(0), onRow.get());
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
