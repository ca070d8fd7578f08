#include "Quorvane/mainwindow/ConversionButton.h"

#include "Quorvane/mainwindow/TextStyles.h"

#include <QApplication>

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
                                 "QPushButton:focus { border: 2px solid palette(highlight); }"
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

} // namespace Quorvane
