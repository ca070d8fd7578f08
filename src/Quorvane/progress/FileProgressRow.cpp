/*
 * Paints each file row straight from the model's RecordRole value, with no widgets per row. paint
 * draws a rounded background, a 16 px status symbol, an optional 80 px right column with
 * percentage and remaining time, and the elided name above the status name in the space left. The
 * static text helpers decide whether the right column appears, and sizeHint fixes each row at
 * rowHeight while taking the width from the view.
 */
#include "Quorvane/progress/FileProgressRow.h"

#include "Quorvane/progress/FileProgressListModel.h"
#include "Quorvane/progress/ProgressColors.h"
#include "Quorvane/progress/ProgressTexts.h"
#include "Quorvane/symbols/Symbols.h"

#include <QApplication>
#include <QPainter>

namespace Quorvane
{

namespace
{
QFont sizedFont(int pixelSize, QFont::Weight weight = QFont::Normal)
{
    QFont font = QApplication::font();
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}
} // namespace

QString FileProgressRow::percentText(const FileConversionProgress& record)
{
    // A file that is not processing gets an empty string, which paint reads as "no right column".
    return record.status.isProcessing() ? ProgressTexts::percent(record.progress) : QString();
}

QString FileProgressRow::remainingText(const FileConversionProgress& record)
{
    // A processing file with no estimate gets an empty string here, so only its percentage is
    // shown.
    if (!record.status.isProcessing() || !record.timeRemaining)
        return {};
    return ProgressTexts::formatMinutesSeconds(*record.timeRemaining);
}

QSize FileProgressRow::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const
{
    return QSize(option.rect.width(), rowHeight);
}

void FileProgressRow::paint(
    QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const auto record
        = index.data(FileProgressListModel::RecordRole).value<FileConversionProgress>();
    const QPalette& palette = option.palette;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);

    QColor background = palette.color(QPalette::Base);
    // The half-transparent base lets the list behind show through; focus replaces it with the
    // highlight lightened to 170%.
    background.setAlphaF(0.5);
    if (option.state & QStyle::State_HasFocus)
        background = palette.color(QPalette::Highlight).lighter(170);
    painter->setPen(Qt::NoPen);
    painter->setBrush(background);
    painter->drawRoundedRect(option.rect, 6, 6);

    // Insets of 12 px at the sides and 6 px top and bottom leave 32 px of height from the 44 px
    // row.
    const QRect inner = option.rect.adjusted(12, 6, -12, -6);
    const QColor statusColor = ProgressColors::forStatus(record.status.color(), palette);
    // The symbol is centred vertically: its top is the centre minus half of its 16 px.
    const QRect symbol(inner.left(), inner.center().y() - 8, 16, 16);
    painter->drawPixmap(symbol, symbolPixmap(record.status.icon(), statusColor, 16));

    int textRight = inner.right();
    const QString percent = percentText(record);
    if (!percent.isEmpty()) {
        const QString remaining = remainingText(record);
        const int columnWidth = 80;
        const QRect column(inner.right() - columnWidth, inner.top(), columnWidth, inner.height());
        painter->setPen(palette.color(QPalette::WindowText));
        painter->setFont(sizedFont(12, QFont::Medium));
        painter->drawText(column,
            Qt::AlignRight | (remaining.isEmpty() ? Qt::AlignVCenter : Qt::AlignTop), percent);
        if (!remaining.isEmpty()) {
            painter->setPen(palette.color(QPalette::PlaceholderText));
            painter->setFont(sizedFont(10));
            painter->drawText(column, Qt::AlignRight | Qt::AlignBottom, remaining);
        }
        // Text stops 12 px left of the column; with inner right at 388, the column starts at 308
        // and the text ends at 296.
        textRight = column.left() - 12;
    }

    const QRect texts(
        symbol.right() + 13, inner.top(), textRight - symbol.right() - 13, inner.height());
    const QFont nameFont = sizedFont(13);
    painter->setFont(nameFont);
    painter->setPen(palette.color(QPalette::WindowText));
    const QString name
        = QFontMetrics(nameFont).elidedText(record.fileName(), Qt::ElideMiddle, texts.width());
    painter->drawText(texts, Qt::AlignLeft | Qt::AlignTop, name);
    painter->setFont(sizedFont(11));
    painter->setPen(palette.color(QPalette::PlaceholderText));
    painter->drawText(texts, Qt::AlignLeft | Qt::AlignBottom, record.status.displayName());
    // restore undoes the pen, brush, font and antialiasing set here, so the shared painter goes
    // back as it came.
    painter->restore();
}

} // namespace Quorvane
