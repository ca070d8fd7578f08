#include "Quorvane/mainwindow/MessageBoxAlertPresenter.h"

#include "Quorvane/mainwindow/AlertTextView.h"

#include <QAction>
#include <QClipboard>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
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
// The informative text is shown by a view that breaks such a name anywhere
// instead, in the label's place; the label keeps the text for the box's own
// Copy.
AlertTextView* showInformativeTextWrapping(QMessageBox& box, const QString& text)
{
    auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"));
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (!label || !grid)
        return nullptr;
    const int index = grid->indexOf(label);
    if (index < 0)
        return nullptr;
    int row = 0;
    int column = 0;
    int rowSpan = 0;
    int columnSpan = 0;
    grid->getItemPosition(index, &row, &column, &rowSpan, &columnSpan);
    label->hide();
    auto* view = new AlertTextView(text, &box);
    view->setObjectName(QStringLiteral("alertInformativeText"));
    grid->addWidget(view, row, column, rowSpan, columnSpan);
    return view;
}

// Ctrl+C on the alert copies what is selected in its text, or else the whole
// alert as it reads: its title, a blank line and its text.
void copyOnRequest(QMessageBox& box, AlertTextView* view, const Alert& alert)
{
    auto* copy = new QAction(&box);
    copy->setShortcut(QKeySequence::Copy);
    copy->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    QString whole = alert.title;
    if (!alert.informativeText.isEmpty())
        whole += QStringLiteral("\n\n") + alert.informativeText;
    QObject::connect(copy, &QAction::triggered, &box, [view = QPointer(view), whole] {
        if (view && view->textCursor().hasSelection())
            view->copy();
        else
            QGuiApplication::clipboard()->setText(whole);
    });
    box.addAction(copy);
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
    box->setText(alert.title);
    box->setInformativeText(alert.informativeText);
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

    // Last: the box builds its layout anew on some of the calls above.
    AlertTextView* view = alert.informativeText.isEmpty()
        ? nullptr
        : showInformativeTextWrapping(*box, alert.informativeText);
    copyOnRequest(*box, view, alert);

    current_ = box;
    // The box is mid-destruction here: forget it without looking at it.
    QObject::connect(box, &QObject::destroyed, [this] {
        current_ = nullptr;
        showNext();
    });
    box->open();
}

} // namespace Quorvane
