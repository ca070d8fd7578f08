/*
 * Turns SIGTERM and SIGINT into a byte on a socket pair; a QSocketNotifier on the GUI thread reads
 * that byte and quits the event loop.
 */
#include "Quorvane/shell/QuitSignals.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace Quorvane
{

namespace
{

// The handler writes to [0] and the notifier watches [1]; a value of -1 means not yet installed.
int quitPipe[2] = { -1, -1 };

void onQuitSignal(int)
{
    const char byte = 1;
    // Nothing else is safe in a signal handler.
    [[maybe_unused]] const ssize_t written = ::write(quitPipe[0], &byte, 1);
}

} // namespace

void installQuitSignalHandlers()
{
    // A second call does nothing.
    if (quitPipe[0] != -1)
        return;
    // Non-blocking, so the handler's write never blocks when the buffer is full; the signal is
    // already pending then.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, quitPipe) != 0)
        return;
    auto* notifier = new QSocketNotifier(quitPipe[1], QSocketNotifier::Read, qApp);
    QObject::connect(notifier, &QSocketNotifier::activated, qApp, [] {
        char buffer[16];
        // Drains every byte, so several signals lead to one quit and the notifier stops firing.
        while (::read(quitPipe[1], buffer, sizeof buffer) > 0) { }
        QCoreApplication::quit();
    });

    struct sigaction action {
    };
    action.sa_handler = onQuitSignal;
    sigemptyset(&action.sa_mask);
    // System calls interrupted by the signal are restarted rather than failing.
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
}

} // namespace Quorvane
