#pragma once

#include "Quorvane/mainwindow/MainWindowTestSupport.h"
#include "Quorvane/mainwindow/PendingFileURLs.h"
#include "Quorvane/shell/QuorvaneApp.h"
#include "platform/foundation/UserDefaults.h"
#include "support/TempDir.h"

#include <QApplication>
#include <QCoreApplication>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <memory>

namespace shelltest
{

// The program's objects over their own settings file, with alerts recorded
// and an empty pending list before and after.
struct AppFixture {
    testsupport::TempDir dir;
    mainwindowtest::RecordingAlertPresenter alerts;
    std::unique_ptr<Quorvane::QuorvaneApp> app;

    explicit AppFixture(Quorvane::QuorvaneApp::Options options = {})
    {
        platform::foundation::UserDefaults::setStandardFileForTesting(
            dir.file(QStringLiteral("settings.ini")));
        Quorvane::PendingFileURLs::take();
        if (!options.alertPresenter)
            options.alertPresenter = &alerts;
        app = std::make_unique<Quorvane::QuorvaneApp>(std::move(options));
    }
    ~AppFixture()
    {
        app.reset();
        Quorvane::PendingFileURLs::take();
        platform::foundation::UserDefaults::setStandardFileForTesting(QString());
    }

    // Runs what was queued on the GUI thread.
    static void settle()
    {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }
};

// Presses Escape as the keyboard does: the window system hands the key to
// the open popup, if any, else to the window, and shortcuts are looked up
// on the way.
inline void pressEscape(QWidget* window)
{
    QWidget* popup = QApplication::activePopupWidget();
    QTest::keyClick(popup ? popup->windowHandle() : window->windowHandle(), Qt::Key_Escape);
    AppFixture::settle();
}

} // namespace shelltest
