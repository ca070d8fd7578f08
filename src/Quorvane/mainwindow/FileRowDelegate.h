#pragma once

#include <QRectF>
#include <QStyledItemDelegate>

class QAbstractItemView;

namespace Quorvane
{

// How the rows look at the moment: the list tracks the pointer's hover (and
// its fading), a row's drag, a drop's target row and the keyboard's current
// row; the delegate reads them as it paints.
class FileRowLooks
{
public:
    virtual qreal hoverAmount(int row) const = 0;
    virtual int draggingRow() const = 0;
    virtual int dropTargetRow() const = 0;
    virtual bool showsKeyboardFocus(int row) const = 0;

protected:
    ~FileRowLooks() = default;
};

// Paints one row of the file list: the drag grip and the file's type
// symbol, its name and folder, its size on a faint badge, and the remove
// button, which shows while the pointer is over the row or the row is the
// keyboard's current one. The row's looks while hovered, dragged or
// targeted by a drop come from `looks`, which the view provides.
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

    FileRowDelegate(QAbstractItemView& view, const FileRowLooks& looks);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
        const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // The row as a picture (what a drag carries under the pointer).
    QPixmap rowPixmap(const QModelIndex& index) const;

private:
    QAbstractItemView& view_;
    const FileRowLooks& looks_;
};

} // namespace Quorvane
