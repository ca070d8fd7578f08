#include "Quorvane/shell/InstanceServer.h"

#include "Quorvane/shell/InstanceProtocol.h"
#include "Quorvane/shell/ShellLogging.h"

#include <QFile>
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

// One later launch's connection: its descriptor, watched for the request.
class InstanceServer::LaunchConnection : public QObject
{
public:
    LaunchConnection(int descriptor, QObject* parent)
        : QObject(parent)
        , descriptor_(descriptor)
        , notifier_(qintptr(descriptor), QSocketNotifier::Read)
    {
    }
    ~LaunchConnection() override
    {
        notifier_.setEnabled(false);
        ::close(descriptor_);
    }

    int descriptor() const { return descriptor_; }
    QSocketNotifier* notifier() { return &notifier_; }

    // Writes all of `bytes` at once, or says it could not: the launch has
    // gone or shut its connection. Answers are a few bytes and the launch
    // reads nothing else, so they never wait for room.
    bool answer(const QByteArray& bytes)
    {
        ssize_t sent;
        do
            sent = ::send(
                descriptor_, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL | MSG_DONTWAIT);
        while (sent < 0 && errno == EINTR);
        return sent == bytes.size();
    }

    // Reads no more; the connection closes once control is back in the
    // event loop.
    void end()
    {
        notifier_.setEnabled(false);
        deleteLater();
    }

private:
    int descriptor_;
    QSocketNotifier notifier_;
};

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
    auto* connection = new LaunchConnection(descriptor, this);
    ++openConnections_;
    connect(connection, &QObject::destroyed, this, &InstanceServer::connectionEnded);

    auto* timeout = new QTimer(connection);
    timeout->setSingleShot(true);
    connect(timeout, &QTimer::timeout, connection, &QObject::deleteLater);
    timeout->start(requestTimeoutMs);

    auto reader = std::make_shared<InstanceProtocol::RequestReader>();
    connect(connection->notifier(), &QSocketNotifier::activated, connection,
        [this, connection, reader, timeout] {
            using State = InstanceProtocol::RequestReader::State;
            // A bounded share per wake-up keeps the window responsive while
            // a large request arrives; the notifier fires again for the rest.
            static constexpr qsizetype chunkBytes = 256 * 1024;
            QByteArray chunk(chunkBytes, Qt::Uninitialized);
            for (int round = 0; round < 4; ++round) {
                const ssize_t got = ::recv(connection->descriptor(), chunk.data(), chunk.size(), 0);
                if (got < 0 && errno == EINTR)
                    continue;
                if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                    return;
                if (got <= 0) {
                    // The sender went away before its request was whole.
                    connection->end();
                    return;
                }
                // A launch still sending is not stalled, however busy the
                // machine makes both ends: the wait starts again.
                timeout->start();
                const State state = reader->feed(QByteArray(chunk.constData(), got));
                if (state == State::incomplete)
                    continue;
                if (state == State::refused) {
                    connection->answer(InstanceProtocol::encodeAnswer(reader->refusal()));
                    connection->end();
                    return;
                }
                takeRequest(connection, reader->paths());
                return;
            }
        });
}

void InstanceServer::takeRequest(LaunchConnection* connection, const QStringList& paths)
{
    // The answer decides who holds the files. A launch that gives up waiting
    // shuts its connection first, after which no answer reaches it: then the
    // launch opens its files itself and the request is dropped here. An
    // answer that reached it is read by the launch even after it has given
    // up, so it leaves its files here. Either way they end up in one program.
    // The request is passed on after the answer: listing many files takes a
    // while, and the launch that sent them need not wait for it.
    const bool taken = connection->answer(InstanceProtocol::encodeAnswer(QString()));
    connection->end();
    if (!taken) {
        ++withdrawnRequests_;
        qCInfo(lcShell, "A later launch gave up before its request was read; it keeps its files.");
        return;
    }
    if (paths.isEmpty())
        emit reopenRequested();
    else
        emit filesOpened(paths);
}

} // namespace Quorvane
