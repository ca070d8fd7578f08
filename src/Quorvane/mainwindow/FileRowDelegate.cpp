/*
 * Paints each file row from the model's roles and the view's looks, read through FileRowLooks, and
 * works out where a row's parts lie. layout is static, so the view calls it for tooltips and
 * remove clicks and paint calls it to draw, and both agree on the geometry. Every row is
 * rowHeight() tall, whatever its index. rowPixmap paints one row off screen as a drag image.
 */
#include "Quorvane/mainwindow/FileRowDelegate.h"

#include "Quorvane/controls/FocusIndicator.h"
#include "Quorvane/controls/TextStyles.h"
#include "Quorvane/mainwindow/FileListModel.h"
#include "Quorvane/mainwindow/FileSymbols.h"
#include "Quorvane/symbols/Symbols.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <algorithm>

namespace Quorvane
{

namespace
{

// Lengths are in logical pixels.
constexpr int rowInsetX = 12;
constexpr int rowInsetY = 8;
constexpr int spacing = 12;
constexpr int dragZoneWidth = 78;
constexpr int dragZoneHeight = 28;
// The grip and the type symbol lie over the drag zone, 12 in from its edge.
constexpr int gripInset = 12;
constexpr int gripWidth = 36;
constexpr int gripSymbolSpacing = 8;
constexpr int symbolFrameWidth = 22;
constexpr int removeButtonSize = 20;
constexpr int textSpacing = 2;
// Rows stand 1 apart, as in a stack with that spacing.
constexpr int rowGap = 1;

// Scales the colour's own alpha: alpha 0.8 with 0.5 gives 0.4.
QColor withAlpha(QColor color, qreal alpha)
{
    color.setAlphaF(color.alphaF() * alpha);
    return color;
}

// The application's font at a fixed pixel size.
QFont systemFont(int pixels)
{
    QFont font = QApplication::font();
    font.setPixelSize(pixels);
    return font;
}

} // namespace

QFont FileRowDelegate::nameFont()
{
    return systemFont(13);
}

QFont FileRowDelegate::detailFont()
{
    return systemFont(11);
}

int FileRowDelegate::rowHeight()
{
    // Insets above and below, then the taller of the drag zone and the two text lines, then the
    // gap: fonts 16 and 14 high give 16 + 2 + 14 = 32 over 28, so 16 + 32 + 1 = 49.
    const int texts
        = QFontMetrics(nameFont()).height() + textSpacing + QFontMetrics(detailFont()).height();
    return 2 * rowInsetY + std::max(dragZoneHeight, texts) + rowGap;
}

FileRowDelegate::Layout FileRowDelegate::layout(const QRect& rowRect, const QString& sizeText)
{
    // The bottom pixel is the gap between rows and is never drawn on.
    const QRectF row = QRectF(rowRect).adjusted(0, 0, 0, -rowGap);
    const qreal centreY = row.center().y();
    Layout parts;
    parts.dragZone = QRectF(
        row.left() + rowInsetX, centreY - dragZoneHeight / 2.0, dragZoneWidth, dragZoneHeight);
    parts.grip = QRectF(
        parts.dragZone.left() + gripInset, parts.dragZone.top(), gripWidth, dragZoneHeight);
    parts.symbol = QRectF(parts.grip.right() + gripSymbolSpacing, parts.dragZone.top(),
        symbolFrameWidth, dragZoneHeight);
    // Measured from the row's right edge; for a row 400 wide at x 0 without a size, the button
    // starts at 369 and the texts run from 102 to 357.
    parts.removeButton = QRectF(row.right() + 1 - rowInsetX - removeButtonSize,
        centreY - removeButtonSize / 2.0, removeButtonSize, removeButtonSize);

    qreal textRight = parts.removeButton.left() - spacing;
    if (!sizeText.isEmpty()) {
        const QFontMetrics metrics(detailFont());
        // 6 of padding each side of the text and 2 above and below.
        const qreal width = metrics.horizontalAdvance(sizeText) + 12;
        const qreal height = metrics.height() + 4;
        parts.sizeBadge = QRectF(textRight - width, centreY - height / 2, width, height);
        textRight = parts.sizeBadge.left() - spacing;
    }
    const qreal textLeft = parts.dragZone.right() + spacing;
    const qreal nameHeight = QFontMetrics(nameFont()).height();
    const qreal folderHeight = QFontMetrics(detailFont()).height();
    const qreal top = centreY - (nameHeight + textSpacing + folderHeight) / 2;
    // A row too narrow for its text gets zero width, never a negative one.
    const qreal width = std::max<qreal>(0, textRight - textLeft);
    parts.name = QRectF(textLeft, top, width, nameHeight);
    parts.folder = QRectF(textLeft, top + nameHeight + textSpacing, width, folderHeight);
    return parts;
}

FileRowDelegate::FileRowDelegate(QAbstractItemView& view, const FileRowLooks& looks)
    : QStyledItemDelegate(&view)
    , view_(view)
    , looks_(looks)
{
}

// Only the height counts; it is the same for every row.
QSize FileRowDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const
{
    return { 0, rowHeight() };
}

void FileRowDelegate::paint(
    QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const int row = index.row();
    const QString path = index.data(FileListModel::pathRole).toString();
    const QString sizeText = index.data(FileListModel::sizeTextRole).toString();
    const bool isLast = index.data(FileListModel::isLastRole).toBool();
    const Layout parts = layout(option.rect, sizeText);
    const QRectF rowRect = QRectF(option.rect).adjusted(0, 0, 0, -rowGap);
    const QPalette& colors = option.palette;
    const QColor primary = colors.color(QPalette::WindowText);
    const QColor secondary = colors.color(QPalette::PlaceholderText);
    const qreal hover = looks_.hoverAmount(row);
    const bool isDragging = looks_.draggingRow() == row;
    const bool isDropTarget = looks_.dropTargetRow() == row;
    const bool isFocused = looks_.showsKeyboardFocus(row);

    // Layers go from back to front: lifted shadow, hover wash, focus, grip, symbol, texts, badge,
    // remove button, separator, drop mark.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);

    if (isDragging) {
        // Lifted: a soft shadow 4 below, the row itself a little faded.
        painter->setPen(Qt::NoPen);
        // Four rings, 4 below the row, each faintly dark; where they overlap near the row the
        // shadow darkens.
        for (int ring = 4; ring >= 1; --ring) {
            painter->setBrush(QColor(0, 0, 0, 10));
            painter->drawRoundedRect(rowRect.adjusted(-ring, 4 - ring, ring, 4 + ring), 8, 8);
        }
        painter->fillRect(rowRect, colors.color(QPalette::Base));
        // This opacity holds for all that follows until it is set back to 1 before the separator.
        painter->setOpacity(0.9);
    }
    if (hover > 0)
        painter->fillRect(rowRect, withAlpha(primary, 0.05 * hover));
    if (isFocused) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(withAlpha(colors.color(QPalette::Highlight), 0.12));
        painter->drawRoundedRect(rowRect.adjusted(2, 2, -2, -2), 6, 6);
        // Outlined in the focus colour (the accent itself is too dark on the
        // dark list), 2 in from the row's edge: the first row's edge meets
        // the violet card.
        drawFocusRing(painter, rowRect.adjusted(2, 2, -2, -2), focusIndicatorColor(colors), 6);
    }

    // The grip: three bars on a faint rounded tile.
    painter->save();
    // The grip shows at 0.7 at rest and reaches full strength when fully hovered.
    painter->setOpacity(painter->opacity() * (0.7 + 0.3 * hover));
    painter->setPen(Qt::NoPen);
    painter->setBrush(withAlpha(secondary, 0.06 + 0.06 * hover));
    painter->drawRoundedRect(parts.grip, 6, 6);
    painter->setBrush(withAlpha(secondary, 0.6));
    // Three bars 2 high with 3 between them make 12, centred on the grip; bar tops stand 5 apart.
    const qreal barsTop = parts.grip.center().y() - (3 * 2 + 2 * 3) / 2.0;
    for (int bar = 0; bar < 3; ++bar) {
        painter->drawRoundedRect(
            QRectF(parts.grip.center().x() - 8, barsTop + bar * 5, 16, 2), 1, 1);
    }
    painter->restore();

    const FileSymbols::TypeSymbol symbol = FileSymbols::typeSymbolFor(path, colors);
    paintSymbol(*painter,
        QRectF(parts.symbol.center().x() - 8, parts.symbol.center().y() - 8, 16, 16), symbol.name,
        symbol.color);

    // Name (shortened in the middle) over the folder (shortened at its head).
    const QString name = index.data(FileListModel::nameRole).toString();
    const QString folder = index.data(FileListModel::folderRole).toString();
    painter->setFont(nameFont());
    painter->setPen(primary);
    painter->drawText(parts.name, Qt::AlignLeft | Qt::AlignVCenter,
        QFontMetrics(nameFont()).elidedText(name, Qt::ElideMiddle, int(parts.name.width())));
    painter->setFont(detailFont());
    painter->setPen(secondary);
    painter->drawText(parts.folder, Qt::AlignLeft | Qt::AlignVCenter,
        QFontMetrics(detailFont()).elidedText(folder, Qt::ElideLeft, int(parts.folder.width())));

    if (!sizeText.isEmpty()) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(withAlpha(secondary, 0.1));
        painter->drawRoundedRect(parts.sizeBadge, 4, 4);
        painter->setPen(secondary);
        painter->drawText(parts.sizeBadge, Qt::AlignCenter, sizeText);
    }

    // The focused row shows its remove button in full; others show it as far as their hover has
    // faded in.
    const qreal removeShown = isFocused ? 1.0 : hover;
    if (removeShown > 0) {
        painter->save();
        painter->setOpacity(painter->opacity() * removeShown);
        const QRectF button = parts.removeButton;
        // The disc fills 20 of the symbol's 24 units: 16 points across.
        paintSymbol(*painter, button.adjusted(0.4, 0.4, -0.4, -0.4),
            QStringLiteral("xmark.circle.fill"), secondary);
        painter->restore();
    }

    painter->setOpacity(1);
    // No separator under the last row.
    if (!isLast) {
        painter->fillRect(QRectF(rowRect.left(), rowRect.bottom() - 1, rowRect.width(), 1),
            withAlpha(primary, 0.1 * 0.5));
    }
    // A 3-pixel accent bar on the row's top edge, 12 in from each side, and a faint outline round
    // the row.
    if (isDropTarget) {
        const QColor accent = TextStyles::accentColor();
        painter->fillRect(
            QRectF(rowRect.left() + rowInsetX, rowRect.top(), rowRect.width() - 2 * rowInsetX, 3),
            accent);
        painter->setPen(QPen(withAlpha(accent, 0.35), 2));
        painter->setBrush(Qt::NoBrush);
        painter->drawRoundedRect(rowRect.adjusted(1, 1, -1, -1), 8, 8);
    }
    painter->restore();
}

QPixmap FileRowDelegate::rowPixmap(const QModelIndex& index) const
{
    const QRect rect = view_.visualRect(index);
    const qreal ratio = view_.devicePixelRatioF();
    // Sized in device pixels so the drag image stays sharp on high-density screens.
    QPixmap picture(rect.size() * ratio);
    picture.setDevicePixelRatio(ratio);
    // Filled with the base colour first, since a row paints no background of its own.
    picture.fill(view_.palette().color(QPalette::Base));
    QPainter painter(&picture);
    QStyleOptionViewItem option;
    option.initFrom(&view_);
    // Painted at the origin, with the hover, drag and focus looks the row has at the moment.
    option.rect = QRect(QPoint(0, 0), rect.size());
    paint(&painter, option, index);
    return picture;
}

} // namespace Quorvane
