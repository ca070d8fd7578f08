#pragma once

#include <QObject>
#include <QStringList>

namespace Quorvane
{

class QuorvaneApp;

// Receives the files the program is asked to open from outside: those named
// on its command line and those a later launch hands over. Each request goes
// to the main window when it is on screen (as "AddFilesFromFinder"); before
// the main window exists, or while it is hidden, the files wait in the
// pending list, which the main window takes when it is shown. A later launch
// without files asks for the main window.
class QVNAppDelegate : public QObject
{
    Q_OBJECT

public:
    explicit QVNAppDelegate(QuorvaneApp& app, QObject* parent = nullptr);

    // One request of absolute paths, every one passed on unfiltered. Brings
    // the main window forward afterwards.
    void openFiles(const QStringList& paths);
    // A launch without files: shows the main window and brings it forward.
    void applicationShouldHandleReopen();

    void routeOpenedFiles(const QStringList& paths);
    void bringMainWindowToFront();

private:
    QuorvaneApp& app_;
};

} // namespace Quorvane
