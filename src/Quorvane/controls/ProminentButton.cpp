/*
 * Builds a button filled with its tint. The constructor sets the font, corner radius and padding,
 * and a style sheet whose hover, pressed and disabled faces all come from the tint. paintEvent
 * draws the white focus ring over the face that the style sheet paints.
 */
#include "Quorvane/controls/ProminentButton.h"

#include "Quorvane/controls/FocusIndicator.h"

#include <QApplication>
#include <QPainter>

namespace Quorvane
{

ProminentButton::ProminentButton(
    const QString& label, const QColor& tint, Size size, QWidget* parent)
    : QPushButton(label, parent)
    , cornerRadius_(size == Size::large ? 7 : 5)
{
    setAccessibleName(label);
    setAutoDefault(false);
    const bool large = size == Size::large;
    if (large) {
        QFont font = QApplication::font();
        font.setPointSizeF(font.pointSizeF() * 1.15);
        setFont(font);
    }
    // The disabled face is the tint at alpha 90 of 255 with its label white at 170, so both fade
    // into whatever the button stands on; outline: none leaves the ring below as the only mark of
    // focus.
    setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none;"
                                 " outline: none; border-radius: %2px; padding: %3; }"
                                 "QPushButton:hover { background: %4; }"
                                 "QPushButton:pressed { background: %5; }"
                                 "QPushButton:disabled { background: %6; color: %7; }")
                      .arg(tint.name(), QString::number(cornerRadius_),
                          large ? QStringLiteral("9px 24px") : QStringLiteral("5px 14px"),
                          tint.lighter(110).name(), tint.darker(115).name(),
                          QColor(tint.red(), tint.green(), tint.blue(), 90).name(QColor::HexArgb),
                          QColor(255, 255, 255, 170).name(QColor::HexArgb)));
}

void ProminentButton::paintEvent(QPaintEvent* event)
{
    QPushButton::paintEvent(event);
    // White keeps more than 3:1 against the accent and the red tints.
    if (hasFocus() && window()->testAttribute(Qt::WA_KeyboardFocusChange)) {
        QPainter painter(this);
        // The ring sits 2 in from the edge with its radius cut by 2 so it follows the corner: a
        // large button's radius of 7 gives a ring radius of 5, and drawFocusRing then insets the
        // rectangle by 1 more.
        drawFocusRing(
            &painter, QRectF(rect()).adjusted(2, 2, -2, -2), Qt::white, cornerRadius_ - 2);
    }
}

} // namespace Quorvane
