#pragma once

#include "Quorvane/mainwindow/AlertPresenter.h"

#include <QPointer>
#include <QQueue>

#include <QMessageBox>
class QWidget;

namespace Quorvane
{

// Shows alerts as window-modal message boxes over one window, opened with
// open() (no nested event loop), one at a time in the order asked.
class MessageBoxAlertPresenter : public AlertPresenter
{
public:
    explicit MessageBoxAlertPresenter(QWidget* window);
    ~MessageBoxAlertPresenter() override;

    void present(const Alert& alert) override;

    // The message box on screen, if any (tests press its buttons).
    QMessageBox* currentBox() const { return current_; }

private:
    void showNext();

    QWidget* window_;
    QQueue<Alert> queue_;
    QPointer<QMessageBox> current_;
};

} // namespace Quorvane
