/*
 * Styling helpers shared by the progress views. It derives fonts from the application font, makes
 * plain-text labels, and fills rounded backgrounds from a palette role, which Panel uses for its
 * own painting.
 */
#include "Quorvane/progress/ProgressStyle.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>

namespace Quorvane::ProgressStyle
{

QFont scaledFont(double factor, QFont::Weight weight)
{
    QFont font = QApplication::font();
    // Scales the current point size, so a 13-point application font at factor 0.85 gives 11.05
    // points.
    font.setPointSizeF(font.pointSizeF() * factor);
    font.setWeight(weight);
    return font;
}

QLabel* plainLabel(const QString& text, const QFont& font, bool secondary)
{
    auto* label = new QLabel(text);
    // Plain text shows angle brackets and ampersands literally instead of reading them as rich
    // text.
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    if (secondary)
        label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

void paintRoundedBackground(QWidget& widget, QPalette::ColorRole role, int radius)
{
    QPainter painter(&widget);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(widget.palette().color(role));
    painter.drawRoundedRect(widget.rect(), radius, radius);
}

void Panel::paintEvent(QPaintEvent*)
{
    paintRoundedBackground(*this, QPalette::Base, 8);
}

} // namespace Quorvane::ProgressStyle
