/*
 * Keeps the whole text in fullText_ and shows a copy elided to the label's current contents width,
 * worked out again on each new text and each resize. The tooltip carries the whole text, escaped
 * when Qt would otherwise take it for markup.
 */
#include "Quorvane/mainwindow/ElidedLabel.h"

#include <QResizeEvent>
#include <QTextDocument>

namespace Quorvane
{

ElidedLabel::ElidedLabel(Qt::TextElideMode mode, QWidget* parent)
    : QLabel(parent)
    , mode_(mode)
{
    // Plain text keeps the shown copy from being parsed, and the Ignored horizontal policy lets
    // layouts squeeze the label below its full width, which is what makes eliding happen.
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

void ElidedLabel::setFullText(const QString& text)
{
    fullText_ = text;
    setToolTip(plainTextToolTip(text));
    updateShownText();
    // sizeHint depends on fullText_, so the layout must ask for it again.
    updateGeometry();
}

QSize ElidedLabel::minimumSizeHint() const
{
    // At least three ellipsis widths, so a squeezed label still shows some text.
    return { fontMetrics().horizontalAdvance(QStringLiteral("…")) * 3,
        QLabel::minimumSizeHint().height() };
}

QSize ElidedLabel::sizeHint() const
{
    return { fontMetrics().horizontalAdvance(fullText_), QLabel::sizeHint().height() };
}

void ElidedLabel::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    updateShownText();
}

void ElidedLabel::updateShownText()
{
    // contentsRect can be negative before layout; max clamps it to zero.
    const QString shown
        = fontMetrics().elidedText(fullText_, mode_, std::max(0, contentsRect().width()));
    // Skips setText when the elided copy is unchanged, which avoids a needless repaint.
    if (shown != text())
        setText(shown);
}

QString plainTextToolTip(const QString& text)
{
    if (!Qt::mightBeRichText(text))
        return text;
    // Escaping shows any tags literally inside the rich-text tooltip, and white-space:pre keeps
    // runs of spaces as they are.
    return QStringLiteral("<p style='white-space:pre'>") + text.toHtmlEscaped()
        + QStringLiteral("</p>");
}

} // namespace Quorvane
