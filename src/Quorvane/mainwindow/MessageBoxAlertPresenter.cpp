#include "Quorvane/mainwindow/MessageBoxAlertPresenter.h"

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

namespace Quorvane
{

namespace
{

QMessageBox::Icon iconFor(Alert::Style style)
{
    switch (style) {
    case Alert::Style::warning:
        return QMessageBox::Warning;
    case Alert::Style::critical:
        return QMessageBox::Critical;
    case Alert::Style::informational:
        break;
    }
    return QMessageBox::Information;
}

// The box's labels wrap at spaces only, so a long file name (up to 255 bytes
// without a space) would widen the box until the sentence ran out of sight.
// Runs longer than this get invisible break opportunities (zero-width
// spaces) every kBreakEvery characters: the name wraps, the sentence stays
// whole.
constexpr qsizetype kLongestUnbrokenRun = 32;
constexpr qsizetype kBreakEvery = 24;
constexpr char16_t kZeroWidthSpace = 0x200B;

QString wrappable(const QString& text)
{
    QString result;
    result.reserve(text.size() + text.size() / kBreakEvery);
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = start;
        while (end < text.size() && !text.at(end).isSpace())
            ++end;
        if (end - start <= kLongestUnbrokenRun) {
            result += QStringView(text).mid(start, end - start);
        } else {
            qsizetype run = 0;
            for (qsizetype i = start; i < end; ++i) {
                result += text.at(i);
                // Never between the two halves of a character.
                if (++run >= kBreakEvery && i + 1 < end && !text.at(i).isHighSurrogate()) {
                    result += QChar(kZeroWidthSpace);
                    run = 0;
                }
            }
        }
        while (end < text.size() && text.at(end).isSpace())
            result += text.at(end++);
        start = end;
    }
    return result;
}

QMessageBox::ButtonRole roleFor(AlertButton::Role role)
{
    switch (role) {
    case AlertButton::Role::cancel:
        return QMessageBox::RejectRole;
    case AlertButton::Role::destructive:
        return QMessageBox::DestructiveRole;
    case AlertButton::Role::normal:
        break;
    }
    return QMessageBox::AcceptRole;
}

} // namespace

MessageBoxAlertPresenter::MessageBoxAlertPresenter(QWidget* window)
    : window_(window)
{
}

MessageBoxAlertPresenter::~MessageBoxAlertPresenter()
{
    if (current_) {
        QObject::disconnect(current_, nullptr, nullptr, nullptr);
        current_->deleteLater();
    }
}

void MessageBoxAlertPresenter::present(const Alert& alert)
{
    queue_.enqueue(alert);
    if (!current_)
        showNext();
}

void MessageBoxAlertPresenter::showNext()
{
    if (queue_.isEmpty())
        return;
    const Alert alert = queue_.dequeue();

    auto* box = new QMessageBox(window_);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(window_ ? Qt::WindowModal : Qt::ApplicationModal);
    box->setIcon(iconFor(alert.style));
    box->setWindowTitle(alert.title);
    // File names and error texts are shown as they are, never as markup.
    box->setTextFormat(Qt::PlainText);
    box->setText(wrappable(alert.title));
    box->setInformativeText(wrappable(alert.informativeText));
    if (auto* informative = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel")))
        informative->setTextFormat(Qt::PlainText);

    QPushButton* defaultButton = nullptr;
    QPushButton* escapeButton = nullptr;
    for (const AlertButton& spec : alert.buttons) {
        QPushButton* button = box->addButton(spec.text, roleFor(spec.role));
        button->setAccessibleName(spec.text);
        if (spec.role == AlertButton::Role::cancel) {
            escapeButton = button;
            defaultButton = button;
        } else if (spec.role == AlertButton::Role::normal && !defaultButton) {
            defaultButton = button;
        }
        QObject::connect(button, &QPushButton::clicked, box, [action = spec.action] {
            if (action)
                action();
        });
    }
    if (defaultButton)
        box->setDefaultButton(defaultButton);
    if (escapeButton)
        box->setEscapeButton(escapeButton);
    else if (alert.buttons.size() == 1)
        box->setEscapeButton(box->buttons().first());

    current_ = box;
    // The box is mid-destruction here: forget it without looking at it.
    QObject::connect(box, &QObject::destroyed, [this] {
        current_ = nullptr;
        showNext();
    });
    box->open();
}

} // namespace Quorvane
