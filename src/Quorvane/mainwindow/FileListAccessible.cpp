/*
 * Gives screen readers a model of the file list. A factory, installed once, makes a
 * FileListAccessible for any list view that also implements AccessibleFileRows. That list hands
 * out one FileRowAccessible per row position, registered with Qt and cached by id. Each row makes
 * a single FileRowRemoveAccessible child when first asked for it. Rows and buttons hold the view
 * through a QPointer and a row number, and they check that number against the current row count on
 * every query. The announce functions send created, destroyed and focus events, and they delete
 * cached rows from a changed position on.
 */
#include "Quorvane/mainwindow/FileListAccessible.h"

#include "Quorvane/controls/AccessibleEvents.h"
#include "Quorvane/mainwindow/FileListModel.h"

#include <QItemSelectionModel>
#include <QListView>
#include <QWindow>

#include <algorithm>

namespace Quorvane
{

namespace
{

// The file list is the list view that offers its rows' buttons.
AccessibleFileRows* rowsOf(QObject* object)
{
    // Both checks must pass; for any other object this returns null, and the factory then
    // declines, leaving the object to Qt's own interfaces.
    return qobject_cast<QListView*>(object) ? dynamic_cast<AccessibleFileRows*>(object) : nullptr;
}

QAccessibleInterface* fileListFactory(const QString&, QObject* object)
{
    // rowsOf has already confirmed that the object is a QListView, which the static_cast relies
    // on.
    return rowsOf(object) ? new FileListAccessible(static_cast<QListView*>(object)) : nullptr;
}

int rowCount(const QListView* view)
{
    // A null view or model counts as zero rows, so every row and button reads as invalid then.
    return view && view->model() ? view->model()->rowCount() : 0;
}

QModelIndex rowIndex(const QListView* view, int row)
{
    return view->model()->index(row, 0);
}

QRect onScreen(const QListView* view, const QRect& rect)
{
    // Row rects are in viewport coordinates, while accessibility rects are global screen
    // positions.
    return QRect(view->viewport()->mapToGlobal(rect.topLeft()), rect.size());
}

QWindow* windowOf(const QListView* view)
{
    return view ? view->window()->windowHandle() : nullptr;
}

} // namespace

void announceFileRows(QListView* view, FileRowsChange change, int first, int last)
{
    if (!accessibleEventsWanted())
        return;
    auto* list = dynamic_cast<FileListAccessible*>(QAccessible::queryAccessibleInterface(view));
    if (!list)
        return;
    // While rows are still going the cache stays, because the first row's interface is needed for
    // the destroyed event below.
    if (change != FileRowsChange::removing)
        list->forgetRowsFrom(first);
    if (change == FileRowsChange::removed)
        return;
    if (change == FileRowsChange::removing) {
        // child may make a fresh interface here if this row was never asked for.
        if (QAccessibleInterface* row = list->child(first)) {
            QAccessibleEvent event(row, QAccessible::ObjectDestroyed);
            sendAccessibleEvent(&event);
        }
        return;
    }
    // Rows that came: each with its own position. After a rearrangement the
    // row at `first` stands for the change.
    const int end = change == FileRowsChange::inserted
        ? std::min(std::max(first, last), first + announcedRowsLimit - 1)
        : first;
    // For inserted, first 5 and last 1000 give end 204, so 200 rows; last's default of -1 makes
    // max pick first, so one row. A rearrangement announces only first.
    for (int index = first; index <= end; ++index) {
        QAccessibleInterface* row = list->child(index);
        // child returns null past the row count, which ends the announcements early.
        if (!row)
            break;
        QAccessibleEvent event(row, QAccessible::ObjectCreated);
        sendAccessibleEvent(&event);
    }
}

void announceFocusedFileRow(QListView* view)
{
    if (!accessibleEventsWanted())
        return;
    auto* list = dynamic_cast<FileListAccessible*>(QAccessible::queryAccessibleInterface(view));
    QAccessibleInterface* row = list ? list->focusChild() : nullptr;
    if (!row)
        return;
    QAccessibleEvent event(row, QAccessible::Focus);
    sendAccessibleEvent(&event);
}

void installFileListAccessibility()
{
    // A static local is set up once, so repeated calls never install the factory twice.
    static const bool installed = [] {
        QAccessible::installFactory(fileListFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

FileListAccessible::FileListAccessible(QListView* view)
    : QAccessibleWidget(view, QAccessible::List)
{
}

FileListAccessible::~FileListAccessible()
{
    // Row interfaces are owned through the registry, so they are deleted there by id.
    for (const QAccessible::Id id : std::as_const(rows_))
        QAccessible::deleteAccessibleInterface(id);
}

void FileListAccessible::forgetRowsFrom(int first)
{
    // erase returns the next iterator, so the loop only advances where nothing was removed.
    for (auto row = rows_.begin(); row != rows_.end();) {
        if (row.key() >= first) {
            QAccessible::deleteAccessibleInterface(row.value());
            row = rows_.erase(row);
        } else {
            ++row;
        }
    }
}

QListView* FileListAccessible::view() const
{
    return static_cast<QListView*>(widget());
}

int FileListAccessible::childCount() const
{
    return rowCount(view());
}

QAccessibleInterface* FileListAccessible::child(int index) const
{
    // Out-of-range indexes make no interface and return null.
    if (index < 0 || index >= childCount())
        return nullptr;
    auto known = rows_.constFind(index);
    if (known != rows_.cend())
        return QAccessible::accessibleInterface(*known);
    auto* row = new FileRowAccessible(view(), index);
    // The id is cached rather than the pointer; forgetRowsFrom and the destructor delete through
    // it.
    rows_.insert(index, QAccessible::registerAccessibleInterface(row));
    return row;
}

int FileListAccessible::indexOfChild(const QAccessibleInterface* child) const
{
    const auto* row = dynamic_cast<const FileRowAccessible*>(child);
    // Rejects interfaces from another view, and rows past the current row count.
    if (!row || row->view() != view() || !row->isValid())
        return -1;
    return row->row();
}

QAccessibleInterface* FileListAccessible::childAt(int x, int y) const
{
    const QPoint position = view()->viewport()->mapFromGlobal(QPoint(x, y));
    // indexAt gives an invalid index, row -1, for points between or below rows.
    const int row = view()->indexAt(position).row();
    return row >= 0 ? child(row) : nullptr;
}

QAccessibleInterface* FileListAccessible::focusChild() const
{
    if (!view()->hasFocus())
        return nullptr;
    // With no current row, the row is -1, which child rejects.
    return child(view()->currentIndex().row());
}

FileRowAccessible::FileRowAccessible(QListView* view, int row)
    : view_(view)
    , row_(row)
{
}

FileRowAccessible::~FileRowAccessible()
{
    // The button interface is deleted together with its row.
    if (removeButton_)
        QAccessible::deleteAccessibleInterface(removeButton_);
}

bool FileRowAccessible::isValid() const
{
    // A null view counts as zero rows, so a row whose view is gone is invalid too.
    return row_ < rowCount(view_);
}

QWindow* FileRowAccessible::window() const
{
    return windowOf(view_);
}

QAccessibleInterface* FileRowAccessible::parent() const
{
    return view_ ? QAccessible::queryAccessibleInterface(view_) : nullptr;
}

QAccessibleInterface* FileRowAccessible::child(int index) const
{
    // The remove button is the only child, at index 0, and it is made on first request.
    if (index != 0 || !isValid())
        return nullptr;
    if (removeButton_)
        return QAccessible::accessibleInterface(removeButton_);
    auto* button = new FileRowRemoveAccessible(view_, row_);
    removeButton_ = QAccessible::registerAccessibleInterface(button);
    return button;
}

int FileRowAccessible::childCount() const
{
    return isValid() ? 1 : 0;
}

int FileRowAccessible::indexOfChild(const QAccessibleInterface* child) const
{
    // Returns -1 until the button interface has been made.
    return removeButton_ && child == QAccessible::accessibleInterface(removeButton_) ? 0 : -1;
}

QAccessibleInterface* FileRowAccessible::childAt(int x, int y) const
{
    if (!isValid())
        return nullptr;
    const QPoint position = view_->viewport()->mapFromGlobal(QPoint(x, y));
    return rowsOf(view_)->removeButtonRect(row_).contains(position) ? child(0) : nullptr;
}

QString FileRowAccessible::text(QAccessible::Text type) const
{
    if (!isValid())
        return {};
    const QModelIndex index = rowIndex(view_, row_);
    switch (type) {
    case QAccessible::Name:
        return index.data(FileListModel::nameRole).toString();
    case QAccessible::Description: {
        const QString size = index.data(FileListModel::sizeTextRole).toString();
        const QString folder = index.data(FileListModel::folderRole).toString();
        // Folder "/music" and size "3 MB" give "/music, 3 MB"; while the size is still unknown,
        // the folder stands alone.
        return size.isEmpty() ? folder : folder + QStringLiteral(", ") + size;
    }
    case QAccessible::Help:
        return QStringLiteral("Drag to reorder");
    default:
        return {};
    }
}

QRect FileRowAccessible::rect() const
{
    if (!isValid())
        return {};
    return onScreen(view_, view_->visualRect(rowIndex(view_, row_)));
}

QAccessible::State FileRowAccessible::state() const
{
    QAccessible::State state;
    if (!isValid()) {
        state.invalid = true;
        return state;
    }
    state.focusable = true;
    state.selectable = true;
    // Focused follows the list's own answer about the focus ring, not the view's focus alone.
    state.focused = rowsOf(view_)->showsKeyboardFocus(row_);
    state.active = view_->currentIndex().row() == row_;
    state.selected = view_->selectionModel()->isRowSelected(row_);
    const QRect shown = view_->visualRect(rowIndex(view_, row_));
    // A row scrolled out of the viewport is marked offscreen.
    state.offscreen = !view_->viewport()->rect().intersects(shown);
    return state;
}

FileRowRemoveAccessible::FileRowRemoveAccessible(QListView* view, int row)
    : view_(view)
    , row_(row)
{
}

bool FileRowRemoveAccessible::isValid() const
{
    return row_ < rowCount(view_);
}

QWindow* FileRowRemoveAccessible::window() const
{
    return windowOf(view_);
}

QAccessibleInterface* FileRowRemoveAccessible::parent() const
{
    if (!view_)
        return nullptr;
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(view_);
    // Parent comes through the list's child(row_), so it is the same cached row interface.
    return list ? list->child(row_) : nullptr;
}

QString FileRowRemoveAccessible::text(QAccessible::Text type) const
{
    if (type != QAccessible::Name || !isValid())
        return {};
    return QStringLiteral("Remove ")
        + rowIndex(view_, row_).data(FileListModel::nameRole).toString();
}

QRect FileRowRemoveAccessible::rect() const
{
    return isValid() ? onScreen(view_, rowsOf(view_)->removeButtonRect(row_)) : QRect();
}

QAccessible::State FileRowRemoveAccessible::state() const
{
    QAccessible::State state;
    // The only state reported is whether the button's row still exists.
    state.invalid = !isValid();
    return state;
}

void* FileRowRemoveAccessible::interface_cast(QAccessible::InterfaceType type)
{
    // Only the action interface is offered; every other type gives null.
    if (type == QAccessible::ActionInterface)
        return static_cast<QAccessibleActionInterface*>(this);
    return nullptr;
}

QStringList FileRowRemoveAccessible::actionNames() const
{
    return { pressAction() };
}

void FileRowRemoveAccessible::doAction(const QString& actionName)
{
    // Row numbers beyond the current count are ignored, so a press on a row that has gone removes
    // nothing.
    if (actionName == pressAction() && isValid())
        rowsOf(view_)->removeRow(row_);
}

} // namespace Quorvane
