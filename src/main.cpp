#include "Quorvane/core/PresetStore.h"
#include "Quorvane/mainwindow/ContentView.h"
#include "Quorvane/mainwindow/MainWindowView.h"
#include "Quorvane/mainwindow/MessageBoxAlertPresenter.h"
#include "Quorvane/mainwindow/PendingFileURLs.h"
#include "Quorvane/mainwindow/WindowAlerts.h"

#include <QApplication>
#include <QDir>
#include <QMainWindow>
#include <QStyleFactory>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quorvane"));
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));

    QStringList files;
    for (int i = 1; i < argc; ++i)
        files.append(QDir::current().absoluteFilePath(QString::fromLocal8Bit(argv[i])));
    Quorvane::PendingFileURLs::append(files);

    Quorvane::PresetStore presetStore;
    Quorvane::ContentView model(presetStore);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Quorvane"));
    Quorvane::MessageBoxAlertPresenter alerts(&window);
    model.setAlertPresenter(&alerts);
    Quorvane::WindowAlerts windowAlerts(model);
    window.setCentralWidget(new Quorvane::MainWindowView(model));
    window.resize(1100, 800);
    window.show();
    return app.exec();
}
