#pragma once

#include <QStyledItemDelegate>

namespace Quorvane
{

struct FileConversionProgress;

// Draws one file of the batch: its status symbol and colour, its name and
// status, and while it is processing its percentage and remaining time.
// Rows are painted, not built as widgets, so long batches cost nothing for
// rows off screen.
class FileProgressRow : public QStyledItemDelegate
{
    Q_OBJECT

public:
    static constexpr int rowHeight = 44;

    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
        const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // The texts on the row's right side; empty unless the file is processing.
    static QString percentText(const FileConversionProgress& record);
    static QString remainingText(const FileConversionProgress& record);
};

} // namespace Quorvane
