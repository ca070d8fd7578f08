#pragma once

#include "Quorvane/mainwindow/FileDropDelegate.h"

#include <QPoint>
#include <QWidget>

#include <functional>

class QAbstractButton;
class QLabel;
class QMimeData;
class QVariantAnimation;

namespace Quorvane
{

class ElidedLabel;

// One row of the file list: the type symbol, the file's name and folder, its
// size, and a remove button that shows while the pointer is over the row.
// The row is dragged onto another row to move its file there; it carries
// its position as plain text. Rows belong to positions in the list, not to
// files: the card hands a row a new file when the list changes.
class AutomatorFileRowView : public QWidget
{
    Q_OBJECT

public:
    AutomatorFileRowView(const QString& file, qint64 index, bool isLast,
        std::function<void()> onRemove, std::function<void(qint64, qint64)> onMove,
        QWidget* parent = nullptr);

    const QString& file() const { return file_; }
    qint64 index() const { return index_; }
    bool isLast() const { return isLast_; }
    bool isHovered() const { return isHovered_; }
    bool isDragging() const { return isDragging_; }
    bool isDropTarget() const { return isDropTarget_; }

    // Gives the row the file at its position; name, folder and size are read
    // again from the file system.
    void setRow(const QString& file, qint64 index, bool isLast, std::function<void()> onRemove,
        std::function<void(qint64, qint64)> onMove);
    // Reads name, folder and size again (the window was activated).
    void refreshFileInfo();

    // The drag payload: the position in decimal digits as plain text.
    static QMimeData* dragPayload(qint64 index);

    // For tests and screenshots.
    QAbstractButton* removeButton() const;
    QLabel* sizeBadge() const;
    ElidedLabel* nameLabel() const { return nameLabel_; }
    ElidedLabel* folderLabel() const { return folderLabel_; }
    QString typeSymbolName() const;
    void setIsHovered(bool hovered);

signals:
    // A drag left the row: file drags over the row are the card's to track.
    void dragLeft();

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    FileDropDelegate dropDelegate();
    void startDrag();
    void setIsDragging(bool dragging);
    void setIsDropTarget(bool target);
    qreal hoverAmount() const;

    QString file_;
    qint64 index_ = 0;
    bool isLast_ = false;
    std::function<void()> onRemove_;
    std::function<void(qint64, qint64)> onMove_;
    bool isHovered_ = false;
    bool isDragging_ = false;
    bool isDropTarget_ = false;

    QWidget* dragZone_ = nullptr;
    ElidedLabel* nameLabel_ = nullptr;
    ElidedLabel* folderLabel_ = nullptr;
    QLabel* sizeBadge_ = nullptr;
    QAbstractButton* removeButton_ = nullptr;
    QVariantAnimation* hoverAnimation_ = nullptr;
    QPoint pressPosition_;
    bool pressed_ = false;
};

} // namespace Quorvane
