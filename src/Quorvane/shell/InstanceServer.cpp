#include "Quorvane/shell/InstanceServer.h"

#include "Quorvane/shell/InstanceProtocol.h"

#include <QLocalSocket>
#include <QTimer>

#include <sys/socket.h>
#include <unistd.h>

#include <memory>

namespace Quorvane
{

namespace
{

// The socket file is owner-only already; checking the peer as well keeps a
// socket in a shared temporary folder safe from other users.
bool peerIsSameUser(const QLocalSocket& socket)
{
    ucred credentials {};
    socklen_t size = sizeof(credentials);
    if (getsockopt(int(socket.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &credentials, &size)
        != 0)
        return false;
    return credentials.uid == getuid();
}

} // namespace

InstanceServer::InstanceServer(QObject* parent)
    : QObject(parent)
{
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&server_, &QLocalServer::newConnection, this, &InstanceServer::acceptConnections);
}

InstanceServer::~InstanceServer() = default;

bool InstanceServer::listen(const QString& socketPath)
{
    return server_.listen(socketPath);
}

QString InstanceServer::socketPath() const
{
    return server_.fullServerName();
}

void InstanceServer::acceptConnections()
{
    while (QLocalSocket* socket = server_.nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!peerIsSameUser(*socket)) {
            socket->abort();
            continue;
        }
        auto reader = std::make_shared<InstanceProtocol::RequestReader>();
        auto* timeout = new QTimer(socket);
        timeout->setSingleShot(true);
        connect(timeout, &QTimer::timeout, socket, &QLocalSocket::abort);
        timeout->start(requestTimeoutMs);

        auto readRequest = [this, socket, reader, timeout] {
            using State = InstanceProtocol::RequestReader::State;
            if (reader->state() != State::incomplete) {
                socket->readAll();
                return;
            }
            const State state = reader->feed(socket->readAll());
            if (state == State::incomplete)
                return;
            timeout->stop();
            if (state == State::refused) {
                socket->write(InstanceProtocol::encodeAnswer(reader->refusal()));
                socket->disconnectFromServer();
                return;
            }
            // The sender is answered first, for real (write() only buffers),
            // and the request is passed on afterwards: listing many files
            // takes a while, and the launch that sent them need not wait
            // for it. The files are with this process once it is answered.
            socket->write(InstanceProtocol::encodeAnswer(QString()));
            socket->flush();
            socket->disconnectFromServer();
            const QStringList paths = reader->paths();
            if (paths.isEmpty())
                emit reopenRequested();
            else
                emit filesOpened(paths);
        };
        connect(socket, &QLocalSocket::readyRead, this, readRequest);
        if (socket->bytesAvailable() > 0)
            QMetaObject::invokeMethod(this, readRequest, Qt::QueuedConnection);
    }
}

} // namespace Quorvane
