#pragma once

#include <QRectF>
#include <QStyledItemDelegate>

namespace Quorvane
{

class FileListView;

// Paints one row of the file list: the drag grip and the file's type
// symbol, its name and folder, its size on a faint badge, and the remove
// button, which shows while the pointer is over the row or the row is the
// keyboard's current one. The row's looks while hovered, dragged or
// targeted by a drop come from the view, which tracks them.
class FileRowDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    // Where the parts of a row lie within the row's rectangle.
    struct Layout {
        QRectF dragZone;
        QRectF grip;
        QRectF symbol;
        QRectF name;
        QRectF folder;
        QRectF sizeBadge; // empty when the file has no readable size
        QRectF removeButton;
    };
    static Layout layout(const QRect& row, const QString& sizeText);

    // Every row is this high: the view lays out any number of rows at once.
    static int rowHeight();

    static QFont nameFont();
    static QFont detailFont();

    explicit FileRowDelegate(FileListView& view);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
        const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // The row as a picture (what a drag carries under the pointer).
    QPixmap rowPixmap(const QModelIndex& index) const;

private:
    FileListView& view_;
};

} // namespace Quorvane
