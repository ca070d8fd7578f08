#pragma once

#include "Quorvane/mainwindow/FileListAccessible.h"
#include "Quorvane/mainwindow/FileRowDelegate.h"

#include <QListView>

class QDrag;
class QMimeData;
class QVariantAnimation;

namespace Quorvane
{

class ContentView;
class FileListModel;

// The files of the batch, one painted row each, in conversion order. One
// focus stop ("Files") with a current row: Up and Down move the current
// row, Alt+Up and Alt+Down move its file, Delete removes it, Ctrl+C copies
// its name, folder and size. A row dragged onto another row moves its file
// there; the drag carries the row's position as plain text, so text dropped
// from another program is read the same way. Drags that carry file URLs
// are file drops, also over a row: the files card takes them.
class FileListView : public QListView, public FileRowLooks, public AccessibleFileRows
{
    Q_OBJECT

public:
    explicit FileListView(ContentView& files, QWidget* parent = nullptr);

    FileListModel* fileListModel() const { return model_; }

    // What the rows look like at the moment (read by the row delegate).
    int hoveredRow() const { return hoveredRow_; }
    qreal hoverAmount(int row) const override;
    int draggingRow() const override { return draggingRow_; }
    int dropTargetRow() const override { return dropTargetRow_; }
    // The current row while the list has keyboard focus: outlined, with its
    // remove button shown.
    bool showsKeyboardFocus(int row) const override;

    // Where a row's parts lie, in viewport coordinates.
    QRect nameRect(int row) const;
    QRect folderRect(int row) const;
    QRect removeButtonRect(int row) const override;

    // The remove button's action: every entry of the row's file leaves.
    void removeRow(int row) override;
    // Moves the current row's file one place up (-1) or down (+1), as a drag
    // onto the neighbouring row would.
    void moveCurrentFile(int step);
    // Puts the row's name, folder and size on the clipboard, one a line.
    void copyRow(int row) const;

    // The pointer came over this row (-1: over none). Fades the row's hover
    // look in and the previous row's out.
    void setHoveredRow(int row);

    // The tooltip over this point of the viewport: the whole name over the
    // name, the whole folder over the folder, none over the remove button,
    // "Drag to reorder" elsewhere on a row.
    QString toolTipAt(const QPoint& position) const;

    // The drag payload: the position in decimal digits as plain text.
    static QMimeData* dragPayload(int row);

protected:
    // Runs a row's drag to its end and returns what the drop did with it.
    virtual Qt::DropAction execDrag(QDrag& drag);

    bool event(QEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    int rowAt(const QPoint& position) const;
    bool takesRowDrop(QDropEvent* event);
    void setDropTargetRow(int row);
    void updateRow(int row);

    ContentView& files_;
    FileListModel* model_ = nullptr;
    FileRowDelegate* delegate_ = nullptr;
    int hoveredRow_ = -1;
    qreal hoveredAmount_ = 0;
    int fadingRow_ = -1;
    qreal fadingAmount_ = 0;
    QVariantAnimation* hoverIn_ = nullptr;
    QVariantAnimation* hoverOut_ = nullptr;
    int draggingRow_ = -1;
    int dropTargetRow_ = -1;
    int pressedRemoveRow_ = -1;
    QPoint pressPosition_;
};

} // namespace Quorvane
