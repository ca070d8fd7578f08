#include "Quorvane/shell/InstanceServer.h"

#include "Quorvane/shell/InstanceProtocol.h"
#include "Quorvane/shell/ShellLogging.h"

#include <QFile>
#include <QLocalSocket>
#include <QSocketNotifier>

#include <cerrno>
#include <cstring>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <memory>
#include <utility>

namespace Quorvane
{

namespace
{

// The socket file is owner-only already; checking the peer as well keeps a
// socket in a shared temporary folder safe from other users.
bool peerIsSameUser(int descriptor)
{
    ucred credentials {};
    socklen_t size = sizeof(credentials);
    if (getsockopt(descriptor, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0)
        return false;
    return credentials.uid == getuid();
}

} // namespace

InstanceServer::InstanceServer(QObject* parent)
    : QObject(parent)
{
    retry_.setSingleShot(true);
    retry_.setInterval(acceptRetryMs);
    connect(&retry_, &QTimer::timeout, this, [this] {
        if (notifier_)
            notifier_->setEnabled(true);
        acceptConnections();
    });
}

InstanceServer::~InstanceServer()
{
    if (listenFd_ < 0)
        return;
    delete notifier_;
    ::close(listenFd_);
    // A later program may have put its own socket there meanwhile.
    struct stat status {
    };
    const QByteArray path = QFile::encodeName(socketPath_);
    if (::lstat(path.constData(), &status) == 0 && status.st_dev == socketDevice_
        && status.st_ino == socketInode_)
        ::unlink(path.constData());
}

void InstanceServer::raiseDescriptorLimit()
{
    rlimit limit {};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= limit.rlim_max)
        return;
    limit.rlim_cur = limit.rlim_max;
    if (::setrlimit(RLIMIT_NOFILE, &limit) != 0)
        qCWarning(lcShell) << "Could not raise the limit of open files:" << std::strerror(errno);
}

bool InstanceServer::listen(const QString& socketPath)
{
    if (listenFd_ >= 0)
        return false;
    const QByteArray path = QFile::encodeName(socketPath);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    if (path.isEmpty() || size_t(path.size()) >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));

    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return false;
    struct stat status {
    };
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0
        || ::chmod(path.constData(), S_IRUSR | S_IWUSR) != 0 || ::listen(fd, SOMAXCONN) != 0
        || ::lstat(path.constData(), &status) != 0) {
        const int error = errno;
        ::close(fd);
        if (error != EADDRINUSE)
            ::unlink(path.constData());
        return false;
    }
    listenFd_ = fd;
    socketPath_ = socketPath;
    socketDevice_ = status.st_dev;
    socketInode_ = status.st_ino;
    notifier_ = new QSocketNotifier(qintptr(fd), QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &InstanceServer::acceptConnections);
    return true;
}

void InstanceServer::acceptConnections()
{
    while (openConnections_ < maxConnections) {
        const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd >= 0) {
            acceptStalled_ = false;
            serve(fd);
            continue;
        }
        switch (errno) {
        case EINTR:
        case ECONNABORTED:
        case EPROTO:
            continue;
        case EAGAIN:
            return;
        default:
            // Out of descriptors (EMFILE, ENFILE) or memory: the connection
            // stays queued, and so do those behind it, until there is room.
            ++acceptFailures_;
            // Said without a QDebug stream, whose inline calls may come from
            // a file built with the sanitizers' type checks (see CMakeLists).
            if (!std::exchange(acceptStalled_, true))
                qCWarning(lcShell, "Could not accept a later launch, trying again: %s",
                    std::strerror(errno));
            notifier_->setEnabled(false);
            retry_.start();
            return;
        }
    }
    // As many requests as are served at once: the next waits in the queue
    // until one of these has ended.
    notifier_->setEnabled(false);
}

void InstanceServer::connectionEnded()
{
    --openConnections_;
    if (notifier_ && !retry_.isActive() && !notifier_->isEnabled()) {
        notifier_->setEnabled(true);
        QMetaObject::invokeMethod(this, &InstanceServer::acceptConnections, Qt::QueuedConnection);
    }
}

void InstanceServer::serve(int descriptor)
{
    if (!peerIsSameUser(descriptor)) {
        ::close(descriptor);
        return;
    }
    auto* socket = new QLocalSocket(this);
    if (!socket->setSocketDescriptor(descriptor)) {
        ::close(descriptor);
        delete socket;
        return;
    }
    ++openConnections_;
    connect(socket, &QObject::destroyed, this, &InstanceServer::connectionEnded);
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);

    auto reader = std::make_shared<InstanceProtocol::RequestReader>();
    auto* timeout = new QTimer(socket);
    timeout->setSingleShot(true);
    connect(timeout, &QTimer::timeout, socket, [socket] {
        socket->abort();
        socket->deleteLater();
    });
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
        QMetaObject::invokeMethod(socket, readRequest, Qt::QueuedConnection);
}

} // namespace Quorvane
