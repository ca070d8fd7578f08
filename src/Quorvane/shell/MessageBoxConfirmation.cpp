/*
 * Builds a confirmation hook that shows each request in a message box of its own, returns at once,
 * and reports through `answered` whether the confirm button closed the box.
 */
#include "Quorvane/shell/MessageBoxConfirmation.h"

#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

namespace Quorvane
{

ConfirmationHook messageBoxConfirmation(QWidget* parent)
{
    // A parent destroyed before a request arrives leaves the pointer null, so the box has no
    // parent.
    QPointer<QWidget> owner(parent);
    return [owner](const ConfirmationRequest& request, std::function<void(bool)> answered) {
        auto* box = new QMessageBox(owner);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setWindowModality(Qt::WindowModal);
        box->setIcon(QMessageBox::Warning);
        box->setTextFormat(Qt::PlainText);
        box->setWindowTitle(request.title);
        box->setText(request.title);
        box->setInformativeText(request.message);
        QPushButton* cancel = box->addButton(request.cancelButton, QMessageBox::RejectRole);
        QPushButton* confirm = box->addButton(request.confirmButton, QMessageBox::DestructiveRole);
        box->setDefaultButton(cancel);
        box->setEscapeButton(cancel);
        QObject::connect(box, &QMessageBox::finished, box,
            [box, confirm, answered]() { answered(box->clickedButton() == confirm); });
        box->open();
    };
}

} // namespace Quorvane
