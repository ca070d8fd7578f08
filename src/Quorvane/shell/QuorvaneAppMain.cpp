/*
 * Starts the process: sets memory and descriptor limits, builds the QApplication with the
 * program's identity, style and stored appearance, then turns the command-line files into absolute
 * paths. InstanceHandOff decides whether those paths go to a running instance, which ends this
 * launch, or whether this launch stays. Only a staying launch builds a QuorvaneApp, opens the
 * files through its delegate and shows the main window before entering the event loop.
 */
#include "Quorvane/shell/AppearanceMode.h"
#include "Quorvane/shell/ApplicationIdentity.h"
#include "Quorvane/shell/FocusRingStyle.h"
#include "Quorvane/shell/InstanceHandOff.h"
#include "Quorvane/shell/InstanceServer.h"
#include "Quorvane/shell/LaunchRecovery.h"
#include "Quorvane/shell/QVNAppDelegate.h"
#include "Quorvane/shell/QuitDeadline.h"
#include "Quorvane/shell/QuorvaneApp.h"
#include "Quorvane/shell/ShellLogging.h"
#include "platform/foundation/FreedMemory.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>

#include <cstdio>

namespace Quorvane
{

namespace
{

// The launch's files as absolute paths, in the order given.
QStringList absolutePaths(const QStringList& arguments)
{
    QStringList paths;
    // A relative argument is resolved against the current folder and then cleaned: with the folder
    // /home/u, "clips/../a.mov" becomes "/home/u/a.mov", so the receiving instance does not depend
    // on this launch's folder.
    for (const QString& argument : arguments)
        paths.append(QDir::cleanPath(QFileInfo(argument).absoluteFilePath()));
    return paths;
}

} // namespace

int QuorvaneApp::main(int argc, char** argv)
{
    platform::foundation::FreedMemory::configure();
    InstanceServer::raiseDescriptorLimit();
    QApplication application(argc, argv);
    applyApplicationIdentity();
    QApplication::setStyle(new FocusRingStyle);
    // Yesterday's "Dark" is today's, before the first window shows.
    applyStoredAppearance();

    // mid(1) drops argument zero, the program itself, so only the named files are passed on.
    const QStringList files = absolutePaths(QApplication::arguments().mid(1));

    InstanceHandOff handOff;
    switch (handOff.run(files)) {
    case InstanceHandOff::Outcome::handedOver:
        return 0;
    case InstanceHandOff::Outcome::refused:
        std::fprintf(stderr, "quorvane: the running Quorvane refused the request: %s\n",
            qUtf8Printable(handOff.message()));
        return 1;
    case InstanceHandOff::Outcome::standalone:
        qCWarning(lcShell) << "Running without the hand-off from later launches:"
                           << handOff.message();
        break;
    case InstanceHandOff::Outcome::listening:
        break;
    }

    // Only the program that stays: a launch that hands its files over is gone
    // before this.
    startLaunchRecovery();

    QuorvaneApp app;
    app.acceptLaterLaunches(handOff.takeServer());
    if (!files.isEmpty())
        app.appDelegate().openFiles(files);
    app.showMainWindow();
    return runUntilQuit();
}

} // namespace Quorvane
