/*
 * Shows the window's file list as painted rows and turns clicks, keys and drags into calls on the
 * ContentView (removeFile, moveFile), never into edits of the model; the model follows the list
 * and reports each change as rows inserted, removed or moved, which the view passes to
 * announceFileRows with the first row touched. The row delegate reads the view's hover, drag,
 * drop-target and focus state through FileRowLooks, and the view repaints only the rows whose look
 * changed through updateRow. Hover uses two fades, one bringing the new row in and one taking the
 * previous row out, so at most two rows are lit at once. A drag carries only the row number;
 * dropEvent hands it to a FileDropDelegate, whose move callback goes back to
 * ContentView::moveFile.
 */
#include "Quorvane/mainwindow/FileListView.h"

#include "Quorvane/mainwindow/ContentView.h"
#include "Quorvane/mainwindow/ElidedLabel.h"
#include "Quorvane/mainwindow/FileDropDelegate.h"
#include "Quorvane/mainwindow/FileListAccessible.h"
#include "Quorvane/mainwindow/FileListModel.h"
#include "Quorvane/mainwindow/FileRowDelegate.h"

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDrag>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QToolTip>
#include <QVariantAnimation>

#include <algorithm>

namespace Quorvane
{

namespace
{

// Fading in and fading out take the same time.
constexpr int hoverFadeMilliseconds = 200;

// Row drags move; text from another program may only offer a copy.
void acceptAsMove(QDropEvent* event)
{
    // A move is taken whenever the source offers one, even if it proposed something else;
    // otherwise the proposed action, such as a copy of text from another program, stands.
    if (event->possibleActions() & Qt::MoveAction) {
        event->setDropAction(Qt::MoveAction);
        event->accept();
    } else {
        event->acceptProposedAction();
    }
}

// The fade is a child of owner and goes with it; its start and end values are set by setHoveredRow
// each time it starts.
QVariantAnimation* makeFade(QObject* owner)
{
    auto* fade = new QVariantAnimation(owner);
    fade->setDuration(hoverFadeMilliseconds);
    fade->setEasingCurve(QEasingCurve::InOutQuad);
    return fade;
}

} // namespace

FileListView::FileListView(ContentView& files, QWidget* parent)
    : QListView(parent)
    , files_(files)
{
    installFileListAccessibility();
    setObjectName(QStringLiteral("fileList"));
    setAccessibleName(QStringLiteral("Files"));
    model_ = new FileListModel(files_, this);
    setModel(model_);
    // A move reports the lower of its source and destination, since every row from there on may
    // have changed place: moving row 7 to row 2 reports 2. A reset is reported as a rearrangement
    // from row 0.
    connect(model_, &QAbstractItemModel::rowsInserted, this,
        [this](const QModelIndex&, int first, int last) {
            announceFileRows(this, FileRowsChange::inserted, first, last);
        });
    connect(model_, &QAbstractItemModel::rowsAboutToBeRemoved, this,
        [this](const QModelIndex&, int first) {
            announceFileRows(this, FileRowsChange::removing, first);
        });
    connect(model_, &QAbstractItemModel::rowsRemoved, this, [this](const QModelIndex&, int first) {
        announceFileRows(this, FileRowsChange::removed, first);
        // The row that takes the removed one's place keeps the focus, but Qt
        // names it while the removal is under way, before the old rows are
        // dropped; it is named again once the list has settled.
        if (hasFocus())
            QMetaObject::invokeMethod(
                this, [this] { announceFocusedFileRow(this); }, Qt::QueuedConnection);
    });
    connect(model_, &QAbstractItemModel::rowsMoved, this,
        [this](const QModelIndex&, int start, int, const QModelIndex&, int destination) {
            announceFileRows(this, FileRowsChange::rearranged, std::min(start, destination));
        });
    connect(model_, &QAbstractItemModel::modelReset, this,
        [this] { announceFileRows(this, FileRowsChange::rearranged, 0); });
    // The view is handed over twice: as the item view whose rects the delegate paints into, and as
    // the FileRowLooks it reads hover, drag and focus state from.
    delegate_ = new FileRowDelegate(*this, *this);
    setItemDelegate(delegate_);

    // Every row is as high as the next: the view places 100,000 rows without
    // asking each for its size.
    setUniformItemSizes(true);
    setLayoutMode(QListView::SinglePass);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab leaves the list instead of moving the current row, so the list stays one focus stop.
    setTabKeyNavigation(false);
    setFocusPolicy(Qt::StrongFocus);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Moves with no button held reach mouseMoveEvent too, which drives the hover fades.
    setMouseTracking(true);
    // Neither the view nor its viewport fills its background: what lies behind the list shows
    // wherever the rows paint nothing.
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);

    // Drags are the view's own: no internal move, no drop indicator.
    setDragEnabled(true);
    // With dragging enabled the base class calls startDrag, which is overridden below; drops come
    // through the drag event handlers below.
    setDragDropMode(QAbstractItemView::DragDrop);
    setDropIndicatorShown(false);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);

    // Each step of a fade stores its amount and repaints only the row it belongs to.
    hoverIn_ = makeFade(this);
    connect(hoverIn_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        hoveredAmount_ = value.toReal();
        updateRow(hoveredRow_);
    });
    hoverOut_ = makeFade(this);
    connect(hoverOut_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        fadingAmount_ = value.toReal();
        updateRow(fadingRow_);
    });
    // A finished fade-out forgets its row and paints it once more at zero.
    connect(hoverOut_, &QVariantAnimation::finished, this, [this] {
        const int faded = fadingRow_;
        fadingRow_ = -1;
        fadingAmount_ = 0;
        updateRow(faded);
    });
}

// hoveredRow_ and fadingRow_ are never the same row (setHoveredRow moves the old hovered row into
// the fade-out). Halfway through the pointer going from row 3 to row 4, row 4 reads about 0.5 from
// the fade-in and row 3 about 0.5 from the fade-out.
qreal FileListView::hoverAmount(int row) const
{
    if (row < 0)
        return 0;
    if (row == hoveredRow_)
        return hoveredAmount_;
    if (row == fadingRow_)
        return fadingAmount_;
    return 0;
}

// Focus changes and current-row changes repaint the rows involved, so the delegate reads this
// again for them.
bool FileListView::showsKeyboardFocus(int row) const
{
    return row >= 0 && hasFocus() && currentIndex().row() == row;
}

// Laid out with the row's present size text, because a size badge narrows the name and folder.
QRect FileListView::nameRect(int row) const
{
    const QModelIndex index = model_->index(row);
    return FileRowDelegate::layout(
        visualRect(index), index.data(FileListModel::sizeTextRole).toString())
        .name.toAlignedRect();
}

QRect FileListView::folderRect(int row) const
{
    const QModelIndex index = model_->index(row);
    return FileRowDelegate::layout(
        visualRect(index), index.data(FileListModel::sizeTextRole).toString())
        .folder.toAlignedRect();
}

// The button's place is measured from the row's right edge before any badge, so the size text does
// not matter here.
QRect FileListView::removeButtonRect(int row) const
{
    return FileRowDelegate::layout(visualRect(model_->index(row)), QString())
        .removeButton.toAlignedRect();
}

// Removes by path, not by row; nothing happens when fileAt gives an empty path.
void FileListView::removeRow(int row)
{
    const QString file = model_->fileAt(row);
    if (!file.isEmpty())
        files_.removeFile(file);
}

// The first row with -1 or the last row with +1 gives a destination outside the list, and nothing
// moves; so does having no current row.
void FileListView::moveCurrentFile(int step)
{
    const int row = currentIndex().row();
    const int destination = row + step;
    if (row < 0 || destination < 0 || destination >= model_->rowCount())
        return;
    files_.moveFile(row, destination);
    // The current row went along with its file; keep it in sight.
    setCurrentIndex(model_->index(destination));
    scrollTo(currentIndex());
}

// The clipboard keeps what it had when copyableText gives nothing.
void FileListView::copyRow(int row) const
{
    const QString text = model_->copyableText(row);
    if (!text.isEmpty())
        QGuiApplication::clipboard()->setText(text);
}

// A row that is still fading out and is hovered again fades back in from where it stood, not from
// zero: going 3 to 4 and back to 3 while row 3 is at 0.4 brings it back in from 0.4, and row 4
// fades out from its own amount.
void FileListView::setHoveredRow(int row)
{
    if (row == hoveredRow_)
        return;
    const int previous = hoveredRow_;
    const qreal previousAmount = hoveredAmount_;
    const qreal startAmount = row >= 0 && row == fadingRow_ ? fadingAmount_ : 0.0;

    hoverOut_->stop();
    // A third row still fading out is dropped at once; its repaint runs after fadingRow_ changes
    // below, so it is painted unlit. If it is the row now hovered, the fade-in repaints it
    // instead.
    if (fadingRow_ != row)
        updateRow(fadingRow_);
    fadingRow_ = previous;
    fadingAmount_ = previousAmount;
    if (previous >= 0) {
        hoverOut_->setStartValue(previousAmount);
        hoverOut_->setEndValue(0.0);
        hoverOut_->start();
    }

    hoverIn_->stop();
    hoveredRow_ = row;
    hoveredAmount_ = startAmount;
    if (row >= 0) {
        hoverIn_->setStartValue(startAmount);
        hoverIn_->setEndValue(1.0);
        hoverIn_->start();
    }
}

// Positions are viewport coordinates. The remove button is checked first, then the name, then the
// folder; any other point on a row gets the reorder hint, and no row gets no tooltip.
QString FileListView::toolTipAt(const QPoint& position) const
{
    const int row = rowAt(position);
    if (row < 0 || removeButtonRect(row).contains(position))
        return {};
    const QModelIndex index = model_->index(row);
    if (nameRect(row).contains(position))
        return plainTextToolTip(index.data(FileListModel::nameRole).toString());
    if (folderRect(row).contains(position))
        return plainTextToolTip(index.data(FileListModel::folderRole).toString());
    return QStringLiteral("Drag to reorder");
}

// A drop reads row 12 from the text "12", the same way as text dropped from another program. The
// QDrag it is given to owns it.
QMimeData* FileListView::dragPayload(int row)
{
    auto* payload = new QMimeData;
    payload->setText(QString::number(row));
    return payload;
}

// -1 in the empty space below the last row, where indexAt gives an invalid index.
int FileListView::rowAt(const QPoint& position) const
{
    return indexAt(position).row();
}

// Rows outside the list, including -1 and the stale number of a removed row, are skipped, so
// callers can pass any remembered row.
void FileListView::updateRow(int row)
{
    if (row >= 0 && row < model_->rowCount())
        viewport()->update(visualRect(model_->index(row)));
}

// The old target row and the new one are both repainted, so the mark moves rather than piling up.
void FileListView::setDropTargetRow(int row)
{
    if (row == dropTargetRow_)
        return;
    updateRow(dropTargetRow_);
    dropTargetRow_ = row;
    updateRow(row);
}

bool FileListView::event(QEvent* event)
{
    // Sizes may have changed while the window was in the back.
    if (event->type() == QEvent::WindowActivate)
        model_->refreshFileSizes();
    return QListView::event(event);
}

// A tooltip is handled here in full: returning true keeps QListView from showing one of its own,
// and the row's rect hides the tip once the pointer leaves that row.
bool FileListView::viewportEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::ToolTip: {
        auto* help = static_cast<QHelpEvent*>(event);
        const QString text = toolTipAt(help->pos());
        if (text.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(
                help->globalPos(), text, viewport(), visualRect(indexAt(help->pos())));
        return true;
    }
    case QEvent::Leave:
        // The pointer left the list: the hovered row fades out and no row fades in.
        setHoveredRow(-1);
        break;
    default:
        break;
    }
    return QListView::viewportEvent(event);
}

// The keypad flag is masked out, so Alt with the keypad's arrows also moves a file. Copy is
// checked first and follows the platform's copy shortcut.
void FileListView::keyPressEvent(QKeyEvent* event)
{
    const int row = currentIndex().row();
    const Qt::KeyboardModifiers modifiers
        = event->modifiers() & ~Qt::KeyboardModifiers(Qt::KeypadModifier);
    if (event->matches(QKeySequence::Copy)) {
        copyRow(row);
        event->accept();
        return;
    }
    if (modifiers == Qt::AltModifier
        && (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down)) {
        moveCurrentFile(event->key() == Qt::Key_Up ? -1 : 1);
        event->accept();
        return;
    }
    if (modifiers == Qt::NoModifier
        && (event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace)) {
        // Removing a file can take more than one row (every entry of that file leaves), so the new
        // current row is clamped: removing row 9 of 10 leaves 9 rows and makes row 8 current,
        // while removing row 3 keeps row 3, now the next file. Delete is accepted even with no
        // current row.
        if (row >= 0) {
            removeRow(row);
            // The next file moves up into the removed one's place and becomes
            // the current row; the focus stays in the list.
            const int count = model_->rowCount();
            if (count > 0)
                setCurrentIndex(model_->index(std::min(row, count - 1)));
        }
        event->accept();
        return;
    }
    QListView::keyPressEvent(event);
}

// The press point is kept for every press and becomes the drag image's hot spot. A left press on a
// remove button is kept from QListView, so it neither selects the row nor starts a drag.
void FileListView::mousePressEvent(QMouseEvent* event)
{
    const QPoint position = event->position().toPoint();
    const int row = rowAt(position);
    pressPosition_ = position;
    if (event->button() == Qt::LeftButton && row >= 0 && removeButtonRect(row).contains(position)) {
        pressedRemoveRow_ = row;
        event->accept();
        return;
    }
    pressedRemoveRow_ = -1;
    QListView::mousePressEvent(event);
}

void FileListView::mouseMoveEvent(QMouseEvent* event)
{
    setHoveredRow(rowAt(event->position().toPoint()));
    // While a remove press is held, moves go no further, so no drag can begin from the button.
    if (pressedRemoveRow_ >= 0) {
        event->accept();
        return;
    }
    QListView::mouseMoveEvent(event);
}

void FileListView::mouseReleaseEvent(QMouseEvent* event)
{
    // As with a button, the remove happens only if the release falls on the same row's button;
    // pressing and sliding off cancels it. The row number was taken at the press.
    if (pressedRemoveRow_ >= 0) {
        const int row = pressedRemoveRow_;
        pressedRemoveRow_ = -1;
        if (event->button() == Qt::LeftButton
            && removeButtonRect(row).contains(event->position().toPoint()))
            removeRow(row);
        event->accept();
        return;
    }
    QListView::mouseReleaseEvent(event);
}

// Name, folder and size can be copied from a row's menu (and with Ctrl+C).
void FileListView::contextMenuEvent(QContextMenuEvent* event)
{
    const bool byKeyboard = event->reason() == QContextMenuEvent::Keyboard;
    // A menu from the keyboard opens at the centre of the current row, one from the mouse at the
    // pointer; with no row there, no menu opens.
    const int row = byKeyboard ? currentIndex().row() : rowAt(event->pos());
    if (row < 0)
        return;
    const QModelIndex index = model_->index(row);
    const QPoint where
        = byKeyboard ? viewport()->mapToGlobal(visualRect(index).center()) : event->globalPos();
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // Entries with no text are left out, so there is no Copy Size while the size is not known.
    // Each entry copies the text it had when the menu opened.
    const auto addCopy = [menu](const QString& title, const QString& text) {
        if (text.isEmpty())
            return;
        connect(menu->addAction(title), &QAction::triggered, menu,
            [text] { QGuiApplication::clipboard()->setText(text); });
    };
    addCopy(QStringLiteral("Copy Name"), index.data(FileListModel::nameRole).toString());
    addCopy(QStringLiteral("Copy Folder"), index.data(FileListModel::folderRole).toString());
    addCopy(QStringLiteral("Copy Size"), index.data(FileListModel::sizeTextRole).toString());
    menu->popup(where);
    event->accept();
}

// The current row is repainted to show its focus outline.
void FileListView::focusInEvent(QFocusEvent* event)
{
    QListView::focusInEvent(event);
    updateRow(currentIndex().row());
    // After the list's own focus event, which Qt sends once this returns.
    QMetaObject::invokeMethod(
        this, [this] { announceFocusedFileRow(this); }, Qt::QueuedConnection);
}

void FileListView::focusOutEvent(QFocusEvent* event)
{
    QListView::focusOutEvent(event);
    // The current row is repainted without its outline.
    updateRow(currentIndex().row());
}

void FileListView::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QListView::currentChanged(current, previous);
    // Both rows are repainted, since the outline and remove button move from one to the other.
    updateRow(previous.row());
    updateRow(current.row());
}

Qt::DropAction FileListView::execDrag(QDrag& drag)
{
    // Blocks until the drag ends; a move is the default, a copy is allowed.
    return drag.exec(Qt::MoveAction | Qt::CopyAction, Qt::MoveAction);
}

// The drag carries the row's position and nothing else. Whatever the drop
// did with it, the list changes only through the model's move: the view
// removes no row after the drag (what an item view does after a move).
void FileListView::startDrag(Qt::DropActions)
{
    // Works from the current row; the supported actions passed in are not used.
    const QModelIndex index = currentIndex();
    if (!index.isValid())
        return;
    const int row = index.row();
    auto* drag = new QDrag(this);
    drag->setMimeData(dragPayload(row));
    drag->setPixmap(delegate_->rowPixmap(index));
    // The pixmap keeps the same place under the pointer as at the press.
    drag->setHotSpot(pressPosition_ - visualRect(index).topLeft());
    draggingRow_ = row;
    updateRow(row);
    // The drag runs its own event loop, in which the view may be deleted; then nothing more is
    // touched.
    QPointer<FileListView> self(this);
    execDrag(*drag);
    if (!self)
        return;
    // However the drag ended (on a row, elsewhere, cancelled), the row that
    // started it looks normal again.
    draggingRow_ = -1;
    viewport()->update();
}

bool FileListView::takesRowDrop(QDropEvent* event)
{
    // Drags that FileDropDelegate::validateDrop refuses are ignored, so they go on to the widgets
    // behind the list.
    return FileDropDelegate {}.validateDrop(*event->mimeData());
}

void FileListView::dragEnterEvent(QDragEnterEvent* event)
{
    // File drags are the card's to take, over a row as elsewhere.
    if (!takesRowDrop(event)) {
        event->ignore();
        return;
    }
    QAbstractItemView::dragEnterEvent(event);
    // The enter is accepted even over no row, so move events keep coming; dragMoveEvent then
    // refuses the empty space.
    acceptAsMove(event);
    const int row = rowAt(event->position().toPoint());
    setDropTargetRow(row);
}

void FileListView::dragMoveEvent(QDragMoveEvent* event)
{
    if (!takesRowDrop(event)) {
        event->ignore();
        return;
    }
    // Scrolls the list while the pointer is near its top or bottom edge.
    QAbstractItemView::dragMoveEvent(event);
    const int row = rowAt(event->position().toPoint());
    setDropTargetRow(row);
    // Over the space below the last row the drop is refused and no row is marked.
    if (row < 0)
        event->ignore();
    else
        acceptAsMove(event);
}

void FileListView::dragLeaveEvent(QDragLeaveEvent* event)
{
    QAbstractItemView::dragLeaveEvent(event);
    // The drop mark is cleared.
    setDropTargetRow(-1);
    // A file drag that leaves the list leaves the band's highlight too.
    files_.setIsDragOver(false);
    event->accept();
}

// Every drop lands on the row under the pointer.
void FileListView::dropEvent(QDropEvent* event)
{
    if (!takesRowDrop(event)) {
        event->ignore();
        return;
    }
    // The base class's dropEvent is not called, so its auto-scroll and drag state are ended here
    // by hand.
    stopAutoScroll();
    setState(QAbstractItemView::NoState);
    const int row = rowAt(event->position().toPoint());
    setDropTargetRow(-1);
    if (row < 0) {
        event->ignore();
        return;
    }
    // The payload goes to performDrop with the row under the pointer and two callbacks: moves go
    // through ContentView like every other change of the list, and the drag's end clears the drop
    // mark and the lifted row.
    FileDropDelegate delegate;
    delegate.destinationIndex = row;
    delegate.onMove
        = [this](qint64 source, qint64 destination) { files_.moveFile(source, destination); };
    delegate.onDragEnd = [this] {
        setDropTargetRow(-1);
        if (draggingRow_ >= 0) {
            updateRow(draggingRow_);
            draggingRow_ = -1;
        }
    };
    delegate.performDrop(*event->mimeData(), this);
    // startDrag also resets draggingRow_ once its drag returns, whichever way the drop went.
    acceptAsMove(event);
}

} // namespace Quorvane
