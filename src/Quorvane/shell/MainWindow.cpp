#include "Quorvane/shell/MainWindow.h"

#include "Quorvane/core/MediaConverter.h"
#include "Quorvane/mainwindow/ContentView.h"
#include "Quorvane/mainwindow/MainWindowView.h"
#include "Quorvane/mainwindow/MessageBoxAlertPresenter.h"
#include "Quorvane/mainwindow/WindowAlerts.h"
#include "Quorvane/shell/ShellLogging.h"
#include "Quorvane/shell/WindowScene.h"

#include <QShowEvent>

namespace Quorvane
{

MainWindow::MainWindow(PresetStore& presetStore, std::unique_ptr<MediaConverter> mediaConverter,
    AlertPresenter* alertPresenter, QWidget* parent)
    : QMainWindow(parent)
    , model_(std::make_unique<ContentView>(presetStore, std::move(mediaConverter)))
{
    setObjectName(WindowID::main);
    setWindowTitle(windowScene(WindowID::main)->title);
    if (!alertPresenter) {
        ownPresenter_ = std::make_unique<MessageBoxAlertPresenter>(this);
        alertPresenter = ownPresenter_.get();
    }
    model_->setAlertPresenter(alertPresenter);
    alerts_ = std::make_unique<WindowAlerts>(*model_);
    view_ = new MainWindowView(*model_);
    setCentralWidget(view_);
    resize(windowScene(WindowID::main)->defaultSize);
    connect(model_.get(), &ContentView::fieldChanged, this, [this](ContentView::Field field) {
        if (field == ContentView::Field::selectedFiles)
            qCInfo(lcShell).noquote()
                << "Main window lists:" << model_->selectedFiles().join(QStringLiteral(", "));
    });
}

MainWindow::~MainWindow()
{
    // The widgets read the model: they go first, then the model, whose batch
    // converter winds a running conversion down.
    delete takeCentralWidget();
    view_ = nullptr;
    alerts_.reset();
    model_.reset();
}

void MainWindow::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // The content's own appearance (MainWindowView) has run before this: a
    // widget's children are shown first. Restoring a minimised window is no
    // new appearance.
    if (event->spontaneous() || shown_)
        return;
    shown_ = true;
    emit appeared();
}

void MainWindow::hideEvent(QHideEvent* event)
{
    QMainWindow::hideEvent(event);
    if (!event->spontaneous())
        shown_ = false;
}

} // namespace Quorvane
