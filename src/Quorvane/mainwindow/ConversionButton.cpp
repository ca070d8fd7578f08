/*
 * A large prominent button, accent or red, whose tooltip and accessible description show its help
 * text or, while it cannot be pressed, the reason why.
 */
#include "Quorvane/mainwindow/ConversionButton.h"

#include "Quorvane/controls/TextStyles.h"

namespace Quorvane
{

ConversionButton::ConversionButton(
    const QString& label, const QString& help, Tint tint, QWidget* parent)
    : ProminentButton(label, tint == Tint::accent ? TextStyles::accentColor() : QColor(255, 59, 48),
        Size::large, parent)
    , help_(help)
{
    setToolTip(help);
    setAccessibleDescription(help);
}

void ConversionButton::setUnavailableReason(const QString& reason)
{
    const QString text = reason.isEmpty() ? help_ : reason;
    // Returns early when the tooltip already shows the text, so repeated calls change nothing.
    if (toolTip() == text)
        return;
    setToolTip(text);
    setAccessibleDescription(text);
}

} // namespace Quorvane
