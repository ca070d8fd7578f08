#include "Quorvane/mainwindow/ContentView.h"

#include "Quorvane/core/FileThread.h"
#include "Quorvane/mainwindow/OutputDirectoryWriteProbe.h"
#include "platform/foundation/UserDefaults.h"

#include <QDir>
#include <QFileInfo>

// The Options card's rules: where outputs go and how the folder is kept.

namespace Quorvane
{

void ContentView::onUseSourceDirectoryChange(bool useSourceDirectory)
{
    // Turning it off keeps the folder shown; the earlier choice is not restored.
    if (!useSourceDirectory || selectedFiles_.isEmpty())
        return;
    setOutputDirectory(QFileInfo(selectedFiles_.first()).path());
}

void ContentView::useChosenOutputDirectory(const QString& path)
{
    if (path.isEmpty())
        return;
    const QString folder = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    setOutputDirectory(folder);
    setDefaultOutputDirectoryPath(folder);
    // Without sandboxing the bookmark is the folder's path itself.
    defaults_.setData(QStringLiteral("outputDirectoryBookmark"), folder.toUtf8());
    // The write test runs on the file thread, so a drive that stops answering
    // cannot hold the window; its warning comes once the answer is in (after
    // the chooser has returned, like every alert it raises) and only while
    // this folder is still the one chosen.
    whenFinished(onFileThread([folder] { return OutputDirectoryWriteProbe::canWrite(folder); }),
        this, [this, folder](const QFuture<bool>& probed) {
            if (!probed.result() && outputDirectory_ == folder)
                showWriteWarning();
        });
}

QString ContentView::writeWarningMessage()
{
    return QStringLiteral("Warning: Selected directory may not be writable. Please try selecting "
                          "a different location such as Downloads or Desktop.");
}

void ContentView::showWriteWarning()
{
    alertStyle_ = Alert::Style::warning;
    setAlertMessage(writeWarningMessage());
    setShowingAlert(true);
}

} // namespace Quorvane
