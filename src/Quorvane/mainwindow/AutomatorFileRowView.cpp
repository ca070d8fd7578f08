/*
 * A file-list row that shows a file's name, folder and size, paints a drag grip and type symbol,
 * reorders by dragging, and removes its file by a button. Hover drives a 200 ms animation whose
 * value fades both the row's tint and the remove button. A drag carries the source row's index as
 * text; each receiving row builds a FileDropDelegate from its own index and callbacks to check and
 * perform the drop and to mark itself as target. setRow rebinds a row to another file without
 * rebuilding its widgets.
 */
#include "Quorvane/mainwindow/AutomatorFileRowView.h"

#include "ConversionEngine/MediaFile.h"
#include "Quorvane/mainwindow/ElidedLabel.h"
#include "Quorvane/mainwindow/FileSymbols.h"
#include "Quorvane/mainwindow/TextStyles.h"
#include "Quorvane/symbols/Symbols.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDrag>
#include <QFileInfo>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace Quorvane
{

namespace
{

// The drop-target stripe reuses rowInsetX, so it lines up with the row's content.
constexpr int rowInsetX = 12;
constexpr int rowInsetY = 8;
// The drag zone is an empty widget that carries the open-hand cursor and tooltip; paintEvent draws
// the grip and type symbol over its geometry.
constexpr int dragZoneWidth = 78;
constexpr int dragZoneHeight = 28;
// The grip and the type symbol lie over the drag zone, 12 in from its edge.
constexpr int gripInset = 12;
constexpr int gripWidth = 36;
constexpr int gripSymbolSpacing = 8;
constexpr int symbolFrameWidth = 22;

QFont systemFont(int pixels)
{
    QFont font = QApplication::font();
    font.setPixelSize(pixels);
    return font;
}

// Row drags move; text from another program may only offer a copy.
void acceptAsMove(QDropEvent* event)
{
    // Choosing move, when the source allows it, keeps a reorder from being taken as a copy;
    // otherwise the source's proposed action is accepted.
    if (event->possibleActions() & Qt::MoveAction) {
        event->setDropAction(Qt::MoveAction);
        event->accept();
    } else {
        event->acceptProposedAction();
    }
}

QColor withAlpha(QColor color, qreal alpha)
{
    // Scales the existing alpha instead of replacing it: alpha 0.5 with 0.1 gives 0.05.
    color.setAlphaF(color.alphaF() * alpha);
    return color;
}

// The x-in-a-circle that removes the row's file; it fades in with the
// row's hover and shows whenever it has keyboard focus.
class RemoveFileButton : public QAbstractButton
{
public:
    explicit RemoveFileButton(QWidget* parent)
        : QAbstractButton(parent)
    {
        setAccessibleName(QStringLiteral("Remove"));
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::ArrowCursor);
        setFixedSize(20, 20);
    }

    void setShownAmount(qreal amount)
    {
        // Set from the row's hover animation, running from 0 (hidden) to 1 (fully shown).
        shown_ = amount;
        update();
    }
    qreal shownAmount() const { return hasFocus() ? 1.0 : shown_; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setOpacity(shownAmount());
        // The disc fills 20 of the symbol's 24 units: 16 points across.
        paintSymbol(painter, QRectF(0.4, 0.4, 19.2, 19.2), QStringLiteral("xmark.circle.fill"),
            palette().color(QPalette::PlaceholderText));
        // The focus ring is inset 1 unit within the 20 × 20 bounds so its 1.5-wide pen is not
        // clipped.
        if (hasFocus()) {
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(QPen(palette().color(QPalette::Highlight), 1.5));
            painter.setBrush(Qt::NoBrush);
            painter.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
        }
    }
    void focusInEvent(QFocusEvent* event) override
    {
        QAbstractButton::focusInEvent(event);
        update();
    }
    void focusOutEvent(QFocusEvent* event) override
    {
        QAbstractButton::focusOutEvent(event);
        update();
    }

private:
    qreal shown_ = 0;
};

// The file's size on a faint rounded badge.
class SizeBadge : public QLabel
{
public:
    explicit SizeBadge(QWidget* parent)
        : QLabel(parent)
    {
        setTextFormat(Qt::PlainText);
        setFont(systemFont(11));
        setForegroundRole(QPalette::PlaceholderText);
        setContentsMargins(6, 2, 6, 2);
        setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        {
            // The painter is scoped so it is finished before QLabel paints the text over the
            // badge.
            QPainter painter(this);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(Qt::NoPen);
            painter.setBrush(withAlpha(palette().color(QPalette::PlaceholderText), 0.1));
            painter.drawRoundedRect(QRectF(rect()), 4, 4);
        }
        QLabel::paintEvent(event);
    }
};

} // namespace

AutomatorFileRowView::AutomatorFileRowView(const QString& file, qint64 index, bool isLast,
    std::function<void()> onRemove, std::function<void(qint64, qint64)> onMove, QWidget* parent)
    : QWidget(parent)
{
    setAcceptDrops(true);
    setAttribute(Qt::WA_Hover);
    setToolTip(QStringLiteral("Drag to reorder"));

    auto* stack = new QHBoxLayout(this);
    stack->setContentsMargins(rowInsetX, rowInsetY, rowInsetX, rowInsetY);
    stack->setSpacing(12);

    dragZone_ = new QWidget(this);
    dragZone_->setFixedSize(dragZoneWidth, dragZoneHeight);
    dragZone_->setToolTip(QStringLiteral("Drag to reorder"));
    dragZone_->setCursor(Qt::OpenHandCursor);
    stack->addWidget(dragZone_);

    auto* info = new QVBoxLayout;
    info->setSpacing(2);
    // The name elides in the middle so its extension stays visible; the folder elides at the left
    // so its nearest folders stay visible.
    nameLabel_ = new ElidedLabel(Qt::ElideMiddle, this);
    nameLabel_->setFont(systemFont(13));
    folderLabel_ = new ElidedLabel(Qt::ElideLeft, this);
    folderLabel_->setFont(systemFont(11));
    folderLabel_->setForegroundRole(QPalette::PlaceholderText);
    for (ElidedLabel* label : { nameLabel_, folderLabel_ }) {
        label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        info->addWidget(label);
    }
    stack->addLayout(info, 1);

    sizeBadge_ = new SizeBadge(this);
    sizeBadge_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    stack->addWidget(sizeBadge_, 0, Qt::AlignVCenter);

    auto* remove = new RemoveFileButton(this);
    removeButton_ = remove;
    // The click calls onRemove_, not the constructor's argument, so a row rebound by setRow
    // removes its current file.
    connect(remove, &QAbstractButton::clicked, this, [this] {
        if (onRemove_)
            onRemove_();
    });
    stack->addWidget(remove);

    hoverAnimation_ = new QVariantAnimation(this);
    hoverAnimation_->setDuration(200);
    hoverAnimation_->setEasingCurve(QEasingCurve::InOutQuad);
    hoverAnimation_->setStartValue(0.0);
    // Both ends start at 0, so the row reads as unhovered until the first enter.
    hoverAnimation_->setEndValue(0.0);
    // Each animation step passes the new amount to the button and repaints the row's tint and
    // grip.
    connect(hoverAnimation_, &QVariantAnimation::valueChanged, this, [this, remove] {
        remove->setShownAmount(hoverAmount());
        update();
    });

    // The constructor defers to setRow, so the first binding and each later rebinding take the
    // same path.
    setRow(file, index, isLast, std::move(onRemove), std::move(onMove));
}

void AutomatorFileRowView::setRow(const QString& file, qint64 index, bool isLast,
    std::function<void()> onRemove, std::function<void(qint64, qint64)> onMove)
{
    file_ = file;
    index_ = index;
    isLast_ = isLast;
    onRemove_ = std::move(onRemove);
    onMove_ = std::move(onMove);
    // update repaints the type symbol and separator, which paintEvent derives from file_ and
    // isLast_.
    refreshFileInfo();
    update();
}

void AutomatorFileRowView::refreshFileInfo()
{
    const QFileInfo info(file_);
    nameLabel_->setFullText(info.fileName());
    folderLabel_->setFullText(info.path());
    setAccessibleName(info.fileName());
    // Folders and missing files have no size to show.
    if (info.exists() && !info.isDir()) {
        sizeBadge_->setText(ConversionEngine::formatByteCount(info.size()));
        sizeBadge_->show();
    } else {
        sizeBadge_->clear();
        sizeBadge_->hide();
    }
}

QMimeData* AutomatorFileRowView::dragPayload(qint64 index)
{
    auto* payload = new QMimeData;
    // The payload is only the source row's index as decimal text, e.g. "3" for index 3.
    payload->setText(QString::number(index));
    return payload;
}

QAbstractButton* AutomatorFileRowView::removeButton() const
{
    return removeButton_;
}

QLabel* AutomatorFileRowView::sizeBadge() const
{
    return sizeBadge_;
}

QString AutomatorFileRowView::typeSymbolName() const
{
    return FileSymbols::typeSymbolFor(file_, palette()).name;
}

qreal AutomatorFileRowView::hoverAmount() const
{
    return hoverAnimation_->currentValue().toReal();
}

void AutomatorFileRowView::setIsHovered(bool hovered)
{
    // Repeated enter or leave events with no change return early, so a running fade is not
    // restarted.
    if (hovered == isHovered_)
        return;
    isHovered_ = hovered;
    hoverAnimation_->stop();
    // Starting from the current value lets a fade turn back midway: leaving at 0.4 fades from 0.4
    // down to 0 rather than jumping.
    hoverAnimation_->setStartValue(hoverAmount());
    hoverAnimation_->setEndValue(hovered ? 1.0 : 0.0);
    // A hidden row skips the fade: jumping to the animation's end sets the final amount at once,
    // and the button is given it directly.
    if (isVisible()) {
        hoverAnimation_->start();
    } else {
        hoverAnimation_->setCurrentTime(hoverAnimation_->duration());
        static_cast<RemoveFileButton*>(removeButton_)->setShownAmount(hoverAmount());
    }
}

void AutomatorFileRowView::setIsDragging(bool dragging)
{
    if (dragging == isDragging_)
        return;
    isDragging_ = dragging;
    if (dragging) {
        // The shadow lifts the row while its drag runs; the row owns the effect, and Qt deletes it
        // when the effect is cleared to nullptr below.
        auto* shadow = new QGraphicsDropShadowEffect(this);
        shadow->setColor(QColor(0, 0, 0, 38)); // black at 15 %
        shadow->setBlurRadius(16);
        shadow->setOffset(0, 4);
        setGraphicsEffect(shadow);
    } else {
        setGraphicsEffect(nullptr);
    }
    update();
}

void AutomatorFileRowView::setIsDropTarget(bool target)
{
    if (target == isDropTarget_)
        return;
    isDropTarget_ = target;
    update();
}

FileDropDelegate AutomatorFileRowView::dropDelegate()
{
    FileDropDelegate delegate;
    // The delegate is rebuilt for each drag event from the row's current index and move callback,
    // so a rebound row acts on its new position.
    delegate.destinationIndex = index_;
    delegate.onMove = onMove_;
    delegate.onDragEnd = [this] {
        setIsDragging(false);
        setIsDropTarget(false);
    };
    delegate.onDropEntered = [this] { setIsDropTarget(true); };
    delegate.onDropExited = [this] { setIsDropTarget(false); };
    return delegate;
}

bool AutomatorFileRowView::event(QEvent* event)
{
    // Size and folder may have changed while the window was in the back.
    if (event->type() == QEvent::WindowActivate)
        refreshFileInfo();
    return QWidget::event(event);
}

void AutomatorFileRowView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette& colors = palette();
    const qreal hover = hoverAmount();
    const QColor secondary = colors.color(QPalette::PlaceholderText);

    // The hover tint rises to 5 % of the text color; at hover 0.5 it is 2.5 %.
    if (hover > 0)
        painter.fillRect(rect(), withAlpha(colors.color(QPalette::WindowText), 0.05 * hover));

    // The grip: three bars on a faint rounded tile.
    const QRectF zone = dragZone_->geometry();
    // In the 78-wide zone, the grip covers x 12 to 48 and the symbol frame x 56 to 78, filling the
    // rest of the zone.
    const QRectF grip(zone.left() + gripInset, zone.top(), gripWidth, zone.height());
    painter.save();
    // At rest the grip draws at 70 % opacity on a 6 % tile; full hover brings 100 % and 12 %.
    painter.setOpacity(0.7 + 0.3 * hover);
    painter.setPen(Qt::NoPen);
    painter.setBrush(withAlpha(secondary, 0.06 + 0.06 * hover));
    painter.drawRoundedRect(grip, 6, 6);
    painter.setBrush(withAlpha(secondary, 0.6));
    // Three 2-high bars with 3 between them span 12, so barsTop sits 6 above the grip's center and
    // each bar begins 5 below the one before.
    const qreal barsTop = grip.center().y() - (3 * 2 + 2 * 3) / 2.0;
    for (int bar = 0; bar < 3; ++bar)
        painter.drawRoundedRect(QRectF(grip.center().x() - 8, barsTop + bar * 5, 16, 2), 1, 1);
    painter.restore();

    const FileSymbols::TypeSymbol symbol = FileSymbols::typeSymbolFor(file_, colors);
    const QRectF symbolFrame(
        grip.right() + gripSymbolSpacing, zone.top(), symbolFrameWidth, zone.height());
    paintSymbol(painter, QRectF(symbolFrame.center().x() - 8, symbolFrame.center().y() - 8, 16, 16),
        symbol.name, symbol.color);

    // The last row draws no separator; the others get a 1-pixel line at 5 % of the text color
    // along their bottom.
    if (!isLast_) {
        painter.fillRect(QRectF(0, height() - 1, width(), 1),
            withAlpha(colors.color(QPalette::WindowText), 0.1 * 0.5));
    }
    // A drop target shows an accent bar along its top, inset like the content, and a faint accent
    // outline around the row.
    if (isDropTarget_) {
        const QColor accent = TextStyles::accentColor();
        painter.fillRect(QRectF(rowInsetX, 0, width() - 2 * rowInsetX, 3), accent);
        painter.setPen(QPen(withAlpha(accent, 0.35), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 8, 8);
    }
}

void AutomatorFileRowView::enterEvent(QEnterEvent* event)
{
    QWidget::enterEvent(event);
    setIsHovered(true);
}

void AutomatorFileRowView::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    setIsHovered(false);
}

void AutomatorFileRowView::mousePressEvent(QMouseEvent* event)
{
    // Only a left press can start a drag; the position is kept to measure the move and to serve as
    // the drag's hot spot.
    pressed_ = event->button() == Qt::LeftButton;
    pressPosition_ = event->position().toPoint();
    QWidget::mousePressEvent(event);
}

void AutomatorFileRowView::mouseMoveEvent(QMouseEvent* event)
{
    // The drag starts once the pointer travels the platform's drag distance with the left button
    // still down; clearing pressed_ keeps one press from starting two drags.
    if (pressed_ && (event->buttons() & Qt::LeftButton)
        && (event->position().toPoint() - pressPosition_).manhattanLength()
            >= QApplication::startDragDistance()) {
        pressed_ = false;
        startDrag();
        return;
    }
    QWidget::mouseMoveEvent(event);
}

void AutomatorFileRowView::startDrag()
{
    setIsDragging(true);
    auto* drag = new QDrag(this);
    drag->setMimeData(dragPayload(index_));
    drag->setPixmap(grab());
    drag->setHotSpot(pressPosition_);
    // The list may change while the drag runs (the drop moves this file), but
    // rows are only handed new files, never deleted by a move.
    QPointer<AutomatorFileRowView> self(this);
    drag->exec(Qt::MoveAction | Qt::CopyAction, Qt::MoveAction);
    // However the drag ended (on a row, elsewhere, cancelled), the row that
    // started it looks normal again.
    if (self)
        setIsDragging(false);
}

void AutomatorFileRowView::dragEnterEvent(QDragEnterEvent* event)
{
    const FileDropDelegate delegate = dropDelegate();
    if (!delegate.validateDrop(*event->mimeData())) {
        // File drags go on to the card.
        event->ignore();
        return;
    }
    acceptAsMove(event);
    delegate.dropEntered();
}

void AutomatorFileRowView::dragMoveEvent(QDragMoveEvent* event)
{
    if (!dropDelegate().validateDrop(*event->mimeData())) {
        event->ignore();
        return;
    }
    acceptAsMove(event);
}

void AutomatorFileRowView::dragLeaveEvent(QDragLeaveEvent* event)
{
    // The delegate's exit clears this row's target look, and dragLeft is emitted whether or not
    // the drag was accepted on entry.
    dropDelegate().dropExited();
    emit dragLeft();
    event->accept();
}

void AutomatorFileRowView::dropEvent(QDropEvent* event)
{
    const FileDropDelegate delegate = dropDelegate();
    if (!delegate.validateDrop(*event->mimeData())) {
        event->ignore();
        return;
    }
    delegate.performDrop(*event->mimeData(), this);
    acceptAsMove(event);
}

} // namespace Quorvane
