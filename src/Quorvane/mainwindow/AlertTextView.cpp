#include "Quorvane/mainwindow/AlertTextView.h"

#include <QAbstractTextDocumentLayout>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <memory>

namespace Quorvane
{

namespace
{

// Screen readers speak an alert's title and the texts in it that label
// nothing, but not a text field that does not hold the focus: to them the
// view is such a text, named by all it says.
QAccessibleInterface* alertTextInterface(const QString&, QObject* object)
{
    if (auto* view = qobject_cast<AlertTextView*>(object))
        return new QAccessibleWidget(view, QAccessible::StaticText);
    return nullptr;
}

} // namespace

AlertTextView::AlertTextView(const QString& text, QWidget* parent)
    : QTextEdit(parent)
{
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(&alertTextInterface);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    setReadOnly(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setFocusPolicy(Qt::ClickFocus);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setAcceptRichText(false);
    // Reads like the alert's other text, on the alert's own background.
    QPalette palette = this->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    setPalette(palette);
    viewport()->setAutoFillBackground(false);
    document()->setDocumentMargin(0);
    setPlainText(text);
    setAccessibleName(text);
    QSizePolicy policy(QSizePolicy::Minimum, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

int AlertTextView::tallest() const
{
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    const int available = screen ? screen->availableGeometry().height() : 768;
    return std::max(fontMetrics().lineSpacing() * 3, int(available * screenShare));
}

int AlertTextView::textHeight(int width) const
{
    // A copy of the document measures without laying this one out again.
    std::unique_ptr<QTextDocument> measured(document()->clone());
    measured->setTextWidth(std::max(1, width));
    return int(std::ceil(measured->size().height()));
}

int AlertTextView::heightForWidth(int width) const
{
    const int margins = contentsMargins().top() + contentsMargins().bottom();
    const int text = textHeight(width - contentsMargins().left() - contentsMargins().right());
    return std::min(text, tallest()) + margins;
}

QSize AlertTextView::sizeHint() const
{
    return minimumSizeHint();
}

QSize AlertTextView::minimumSizeHint() const
{
    // As wide as the longest line wants, up to the preferred width.
    int ideal = 0;
    const QFontMetrics metrics(document()->defaultFont());
    for (const QString& line : toPlainText().split(QLatin1Char('\n'))) {
        ideal = std::max(ideal, metrics.horizontalAdvance(line));
        if (ideal >= preferredWidth)
            break;
    }
    const int width = std::min(ideal, preferredWidth) + contentsMargins().left()
        + contentsMargins().right() + verticalScrollBar()->sizeHint().width();
    return { width, heightForWidth(width) };
}

int AlertTextView::lineCount() const
{
    document()->documentLayout()->documentSize(); // lays out what is not yet
    int lines = 0;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next())
        lines += block.layout() ? block.layout()->lineCount() : 0;
    return lines;
}

} // namespace Quorvane
