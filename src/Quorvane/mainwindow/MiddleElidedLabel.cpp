#include "Quorvane/mainwindow/MiddleElidedLabel.h"

namespace Quorvane
{

MiddleElidedLabel::MiddleElidedLabel(QWidget* parent)
    : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

void MiddleElidedLabel::setFullText(const QString& text)
{
    fullText_ = text;
    setToolTip(plainToolTip(text));
    setAccessibleName(text);
    elide();
}

QString MiddleElidedLabel::plainToolTip(const QString& text)
{
    // Tooltips guess rich text from the content; escaped and marked as rich
    // text, a name such as "<b>.wav" reads as it is.
    if (text.isEmpty())
        return text;
    return QStringLiteral("<qt>") + text.toHtmlEscaped() + QStringLiteral("</qt>");
}

QSize MiddleElidedLabel::minimumSizeHint() const
{
    return { 0, QLabel::minimumSizeHint().height() };
}

void MiddleElidedLabel::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    elide();
}

void MiddleElidedLabel::elide()
{
    setText(fontMetrics().elidedText(fullText_, Qt::ElideMiddle, std::max(width(), 1)));
}

} // namespace Quorvane
