/*
 * Builds a centred vertical stack of symbol, value and title for one metric. After construction
 * only the value changes, through setValue, which also updates the accessible description.
 * MetricCard keeps this layout and only adds a rounded window-coloured background in its own
 * paintEvent.
 */
#include "Quorvane/progress/MetricView.h"

#include "Quorvane/progress/ProgressColors.h"
#include "Quorvane/progress/ProgressStyle.h"
#include "Quorvane/symbols/Symbols.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace Quorvane
{

MetricView::MetricView(
    const QString& title, const QString& value, const QString& icon, QWidget* parent)
    : QWidget(parent)
{
    auto* stack = new QVBoxLayout(this);
    stack->setSpacing(4);
    stack->setAlignment(Qt::AlignCenter);

    auto* symbol = new QLabel;
    symbol->setPixmap(symbolPixmap(icon, ProgressColors::blue(), 22));
    symbol->setAlignment(Qt::AlignCenter);
    valueLabel_ = new QLabel(value);
    QFont valueFont = QApplication::font();
    valueFont.setWeight(QFont::DemiBold);
    valueLabel_->setFont(valueFont);
    titleLabel_ = new QLabel(title);
    QFont captionFont = QApplication::font();
    // The title is 77% of the application point size and wraps, so long titles fit narrow tiles.
    captionFont.setPointSizeF(captionFont.pointSizeF() * 0.77);
    titleLabel_->setFont(captionFont);
    titleLabel_->setForegroundRole(QPalette::PlaceholderText);
    titleLabel_->setWordWrap(true);
    for (QLabel* label : { symbol, valueLabel_, titleLabel_ }) {
        label->setAlignment(Qt::AlignCenter);
        label->setTextFormat(Qt::PlainText);
        stack->addWidget(label);
    }
    // The title is the accessible name; the description is set only in setValue, so the starting
    // value is not in it until the first call.
    setAccessibleName(title);
    // Expanding width lets tiles placed in one row share it evenly.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void MetricView::setValue(const QString& value)
{
    valueLabel_->setText(value);
    setAccessibleDescription(value);
}

QString MetricView::title() const
{
    return titleLabel_->text();
}

QString MetricView::value() const
{
    return valueLabel_->text();
}

MetricCard::MetricCard(
    const QString& title, const QString& value, const QString& icon, QWidget* parent)
    : MetricView(title, value, icon, parent)
{
}

void MetricCard::paintEvent(QPaintEvent*)
{
    ProgressStyle::paintRoundedBackground(*this, QPalette::Window, 8);
}

} // namespace Quorvane
