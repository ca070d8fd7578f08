/*
 * Routes requests to open files to the visible main window through a notification, or otherwise to
 * the pending list. After a request it brings the main window forward in a later event-loop pass.
 */
#include "Quorvane/shell/QVNAppDelegate.h"

#include "Quorvane/mainwindow/PendingFileURLs.h"
#include "Quorvane/shell/MainWindow.h"
#include "Quorvane/shell/QuorvaneApp.h"
#include "Quorvane/shell/ShellLogging.h"
#include "Quorvane/shell/WindowManager.h"
#include "platform/foundation/NotificationHub.h"

#include <QMetaObject>

namespace Quorvane
{

QVNAppDelegate::QVNAppDelegate(QuorvaneApp& app, QObject* parent)
    : QObject(parent)
    , app_(app)
{
}

void QVNAppDelegate::openFiles(const QStringList& paths)
{
    qCInfo(lcShell) << "Open request:" << paths.size() << "files";
    routeOpenedFiles(paths);
    // Queued, so the main window is raised only after the routing and any show it triggered have
    // been processed.
    QMetaObject::invokeMethod(this, &QVNAppDelegate::bringMainWindowToFront, Qt::QueuedConnection);
}

void QVNAppDelegate::applicationShouldHandleReopen()
{
    app_.showMainWindow();
}

void QVNAppDelegate::routeOpenedFiles(const QStringList& paths)
{
    MainWindow* mainWindow = app_.mainWindow();
    if (mainWindow && mainWindow->isVisible()) {
        platform::foundation::NotificationHub::instance().postAddFilesFromFinder(paths);
        return;
    }
    // Nothing on screen listens for the notification: the files wait, and a
    // main window that exists but is hidden is shown to take them.
    PendingFileURLs::append(paths);
    // With no main window at all, the files just wait in the pending list.
    if (mainWindow)
        app_.showMainWindow();
}

void QVNAppDelegate::bringMainWindowToFront()
{
    MainWindow* mainWindow = app_.mainWindow();
    // A hidden or missing window is left as it is.
    if (mainWindow && mainWindow->isVisible())
        WindowManager::bringToFront(mainWindow);
}

} // namespace Quorvane
