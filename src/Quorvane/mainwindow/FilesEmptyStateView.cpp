/*
 * Draws the empty file list's panel and its big symbol, both driven by one animated highlight
 * amount between 0 and 1. setHighlighted sets the animation's start to the current amount and its
 * end to 0 or 1, and each step of the animation repaints both the panel and the symbol. The symbol
 * reads the amount back through highlightAmount to cross-fade its two images, and the panel uses
 * it for the outline's colour and width.
 */
#include "Quorvane/mainwindow/FilesEmptyStateView.h"

#include "Quorvane/controls/TextStyles.h"
#include "Quorvane/symbols/Symbols.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace Quorvane
{

namespace
{

constexpr int symbolSize = 48;
constexpr qreal cornerRadius = 8;
constexpr qreal outlineWidth = 3;

// The big symbol above the help text; cross-fades between its two states.
class EmptyStateSymbol : public QWidget
{
public:
    explicit EmptyStateSymbol(const FilesEmptyStateView* state, QWidget* parent)
        : QWidget(parent)
        , state_(state)
    {
        // Leaves a 4-pixel margin on each side of the 48-pixel symbol, matching the box painted at
        // (4, 4).
        setFixedSize(symbolSize + 8, symbolSize + 8);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const qreal amount = state_->highlightAmount();
        const QRectF box(4, 4, symbolSize, symbolSize);
        // At amount 0 only the document symbol is drawn, at 1 only the plus; at 0.5 each is drawn
        // at half opacity.
        if (amount < 1) {
            painter.setOpacity(1 - amount);
            paintSymbol(painter, box, QStringLiteral("doc.on.doc"),
                palette().color(QPalette::PlaceholderText));
        }
        if (amount > 0) {
            painter.setOpacity(amount);
            paintSymbol(
                painter, box, QStringLiteral("plus.circle.fill"), TextStyles::accentColor());
        }
    }

private:
    const FilesEmptyStateView* state_;
};

} // namespace

FilesEmptyStateView::FilesEmptyStateView(QWidget* parent)
    : QWidget(parent)
    , animation_(new QVariantAnimation(this))
{
    animation_->setDuration(200);
    animation_->setEasingCurve(QEasingCurve::InOutQuad);
    animation_->setStartValue(0.0);
    // Start and end are both 0, so the amount reads 0 before any highlight has been set.
    animation_->setEndValue(0.0);

    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(16, 16, 16, 16);
    stack->setSpacing(20);
    stack->addStretch(1);
    auto* symbol = new EmptyStateSymbol(this, this);
    stack->addWidget(symbol, 0, Qt::AlignHCenter);
    connect(animation_, &QVariantAnimation::valueChanged, this, [this, symbol] {
        symbol->update();
        update();
    });

    auto* texts = new QVBoxLayout;
    texts->setSpacing(8);
    auto* title = new QLabel(QStringLiteral("No files selected"), this);
    title->setFont(TextStyles::headline());
    auto* help = new QLabel(QStringLiteral("Drag files here or click Add to get started"), this);
    help->setFont(TextStyles::subheadline());
    help->setForegroundRole(QPalette::PlaceholderText);
    help->setWordWrap(true);
    for (QLabel* label : { title, help }) {
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(Qt::AlignHCenter);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        texts->addWidget(label);
    }
    stack->addLayout(texts);
    stack->addStretch(1);
}

void FilesEmptyStateView::setHighlighted(bool highlighted)
{
    // A call with the state already set returns early, so a fade under way is not restarted.
    if (highlighted == highlighted_)
        return;
    highlighted_ = highlighted;
    animation_->stop();
    // Starting from the current amount lets a reversal midway fade back from where it is instead
    // of jumping to the far end.
    animation_->setStartValue(highlightAmount());
    animation_->setEndValue(highlighted ? 1.0 : 0.0);
    if (isVisible())
        animation_->start();
    else
        animation_->setCurrentTime(animation_->duration());
    update();
}

QString FilesEmptyStateView::symbolName() const
{
    return highlighted_ ? QStringLiteral("plus.circle.fill") : QStringLiteral("doc.on.doc");
}

qreal FilesEmptyStateView::highlightAmount() const
{
    return animation_->currentValue().toReal();
}

void FilesEmptyStateView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath area;
    area.addRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
    painter.fillPath(area, palette().color(QPalette::Base));
    const qreal amount = highlightAmount();
    if (amount > 0) {
        // The outline lies on the area's edge, clipped to its corners.
        QColor violet = TextStyles::accentColor();
        violet.setAlphaF(amount);
        painter.setClipPath(area);
        // The pen straddles the path and the clip keeps only its inner half, so the visible
        // outline is outlineWidth times the amount wide: 3 pixels at full highlight.
        painter.setPen(QPen(violet, 2 * outlineWidth * amount));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(area);
    }
}

} // namespace Quorvane
