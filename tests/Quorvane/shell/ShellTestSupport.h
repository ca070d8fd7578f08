#pragma once

#include "Quorvane/mainwindow/MainWindowTestSupport.h"
#include "Quorvane/mainwindow/PendingFileURLs.h"
#include "Quorvane/shell/QuorvaneApp.h"
#include "platform/foundation/UserDefaults.h"
#include "support/TempDir.h"

#include <QCoreApplication>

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

} // namespace shelltest
