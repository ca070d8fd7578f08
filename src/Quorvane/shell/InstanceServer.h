#pragma once

#include <QObject>
#include <QStringList>
#include <QTimer>

#include <sys/types.h>

class QSocketNotifier;

namespace Quorvane
{

// The running program's end of the hand-off: listens on a local socket that
// only its own user may open, reads each later launch's request, answers it
// and passes it on (see InstanceProtocol). A request whose launch has given
// up waiting by the time it is answered is dropped: that launch keeps its
// files.
//
// The socket is this server's for as long as it lives. Nothing a client does
// makes it stop listening: when the process has no descriptor left to accept
// a connection with, accepting pauses and is tried again shortly, and at most
// `maxConnections` requests are read at once (the others wait in the
// socket's queue), so idle connections cannot use up the descriptors the
// program needs for its files.
class InstanceServer : public QObject
{
    Q_OBJECT

public:
    // A request of which nothing more has arrived for this long is dropped.
    static constexpr int requestTimeoutMs = 10'000;
    static constexpr int maxConnections = 64;
    // How long accepting pauses after it ran out of descriptors or memory.
    static constexpr int acceptRetryMs = 200;

    explicit InstanceServer(QObject* parent = nullptr);
    // Stops listening and removes the socket file, if it is still ours.
    ~InstanceServer() override;

    // Listens at `socketPath`; the caller has made sure no live program
    // listens there. False when the socket cannot be made.
    bool listen(const QString& socketPath);
    QString socketPath() const { return socketPath_; }
    bool isListening() const { return listenFd_ >= 0; }

    // Connections being read or answered now.
    int openConnections() const { return openConnections_; }
    // How often accepting a connection failed for want of descriptors or
    // memory since the server started.
    int acceptFailures() const { return acceptFailures_; }
    // How many complete requests were dropped because their launch had
    // given up waiting for the answer (and opened its files itself).
    int withdrawnRequests() const { return withdrawnRequests_; }

    // Raises the process's soft limit of open descriptors to its hard limit,
    // so that a burst of connections leaves descriptors for everything else.
    static void raiseDescriptorLimit();

signals:
    // A later launch named these files (absolute paths, in its order).
    void filesOpened(const QStringList& paths);
    // A later launch without files: show the main window.
    void reopenRequested();

private:
    class LaunchConnection;

    void acceptConnections();
    void serve(int descriptor);
    void takeRequest(LaunchConnection* connection, const QStringList& paths);
    void connectionEnded();

    QString socketPath_;
    int listenFd_ = -1;
    dev_t socketDevice_ = 0;
    ino_t socketInode_ = 0;
    QSocketNotifier* notifier_ = nullptr;
    QTimer retry_;
    int openConnections_ = 0;
    int acceptFailures_ = 0;
    int withdrawnRequests_ = 0;
    bool acceptStalled_ = false; // told once until a connection is accepted again
};

} // namespace Quorvane
