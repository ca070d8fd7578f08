#include "Quorvane/mainwindow/ConversionButton.h"

#include "Quorvane/mainwindow/FocusIndicator.h"
#include "Quorvane/mainwindow/TextStyles.h"

#include <QApplication>
#include <QPainter>

namespace Quorvane
{

ConversionButton::ConversionButton(
    const QString& label, const QString& help, Tint tint, QWidget* parent)
    : QPushButton(label, parent)
    , help_(help)
{
    setToolTip(help);
    setAccessibleName(label);
    setAccessibleDescription(help);
    setAutoDefault(false);
    QFont font = QApplication::font();
    font.setPointSizeF(font.pointSizeF() * 1.15);
    setFont(font);

    const QColor base = tint == Tint::accent ? TextStyles::accentColor() : QColor(255, 59, 48);
    setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none;"
                                 " border-radius: 7px; padding: 9px 24px; }"
                                 "QPushButton:hover { background: %2; }"
                                 "QPushButton:pressed { background: %3; }"
                                 "QPushButton:disabled { background: %4; color: %5; }")
                      .arg(base.name(), base.lighter(110).name(), base.darker(115).name(),
                          QColor(base.red(), base.green(), base.blue(), 90).name(QColor::HexArgb),
                          QColor(255, 255, 255, 170).name(QColor::HexArgb)));
}

void ConversionButton::setUnavailableReason(const QString& reason)
{
    const QString text = reason.isEmpty() ? help_ : reason;
    if (toolTip() == text)
        return;
    setToolTip(text);
    setAccessibleDescription(text);
}

void ConversionButton::paintEvent(QPaintEvent* event)
{
    QPushButton::paintEvent(event);
    // Keyboard focus is a white ring inside the filled face: the accent and
    // the red both keep more than 3:1 against white, and the ring does not
    // depend on what surrounds the button.
    if (hasFocus() && window()->testAttribute(Qt::WA_KeyboardFocusChange)) {
        QPainter painter(this);
        drawFocusRing(&painter, QRectF(rect()).adjusted(2, 2, -2, -2), Qt::white, 5);
    }
}

} // namespace Quorvane
