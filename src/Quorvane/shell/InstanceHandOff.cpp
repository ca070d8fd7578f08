#include "Quorvane/shell/InstanceHandOff.h"

#include "Quorvane/shell/InstanceProtocol.h"
#include "Quorvane/shell/InstanceServer.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QScopeGuard>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace Quorvane
{

namespace
{
const QString socketName = QStringLiteral("quorvane.socket");

// The lock beside the socket that makes "ask a running program, else listen"
// one step among launches. An flock rather than QLockFile: the kernel drops
// it with its process, so nothing stale is left to judge, and taking it
// writes nothing (QLockFile syncs its file to disk, which the program's
// start would wait for on a slow drive).
class SocketLock
{
public:
    explicit SocketLock(const QString& path)
        : fd_(::open(
            QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600))
    {
    }
    ~SocketLock()
    {
        if (fd_ >= 0)
            ::close(fd_); // the lock goes with it
    }
    SocketLock(const SocketLock&) = delete;
    SocketLock& operator=(const SocketLock&) = delete;

    bool tryLock(int waitMs)
    {
        if (fd_ < 0)
            return false;
        const QDeadlineTimer deadline(waitMs);
        for (;;) {
            if (::flock(fd_, LOCK_EX | LOCK_NB) == 0)
                return true;
            if ((errno != EWOULDBLOCK && errno != EINTR) || deadline.hasExpired())
                return false;
            QThread::msleep(10);
        }
    }

private:
    int fd_;
};

} // namespace

InstanceHandOff::SocketPlace InstanceHandOff::defaultSocketPlace()
{
    const QString runtimeDir = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtimeDir.isEmpty() && QFileInfo(runtimeDir).isDir())
        return { QDir(runtimeDir).filePath(socketName), {} };
    const QString folder
        = QDir(QDir::tempPath()).filePath(QStringLiteral("quorvane-%1").arg(quint64(getuid())));
    QString problem;
    if (!makePrivateFolder(folder, &problem))
        return { {}, problem };
    return { QDir(folder).filePath(socketName), {} };
}

// Without a runtime folder from the session, the socket and its lock live in
// a folder of the temporary folder that only this user may enter. Anyone may
// create that name first, so an existing one is used only when it is a real
// folder of this user, and is made owner-only when it is not yet.
bool InstanceHandOff::makePrivateFolder(const QString& path, QString* problem)
{
    const QByteArray native = QFile::encodeName(path);
    if (mkdir(native.constData(), 0700) != 0 && errno != EEXIST) {
        *problem = QStringLiteral("Could not make the folder ") + path;
        return false;
    }
    struct stat status {
    };
    if (lstat(native.constData(), &status) != 0 || !S_ISDIR(status.st_mode)) {
        *problem = QStringLiteral("Not a folder: ") + path;
        return false;
    }
    if (status.st_uid != getuid()) {
        *problem = QStringLiteral("The folder belongs to another user: ") + path;
        return false;
    }
    if ((status.st_mode & 0777) != 0700 && chmod(native.constData(), 0700) != 0) {
        *problem = QStringLiteral("Could not make the folder private: ") + path;
        return false;
    }
    return true;
}

InstanceHandOff::InstanceHandOff(SocketPlace place, int waitMs)
    : socketPath_(std::move(place.path))
    , waitMs_(waitMs)
    , message_(std::move(place.problem))
{
}

InstanceHandOff::~InstanceHandOff() = default;

std::unique_ptr<InstanceServer> InstanceHandOff::takeServer()
{
    return std::move(server_);
}

InstanceHandOff::Outcome InstanceHandOff::run(const QStringList& files)
{
    // No safe place for the socket: the launch neither sends nor listens.
    if (socketPath_.isEmpty())
        return Outcome::standalone;
    SocketLock lock(socketPath_ + QStringLiteral(".lock"));
    if (!lock.tryLock(waitMs_)) {
        message_ = QStringLiteral("Could not take the lock file next to ") + socketPath_;
        return Outcome::standalone;
    }

    const QFileInfo socketFile(socketPath_);
    if (socketFile.exists() && socketFile.ownerId() != getuid()) {
        // Another user's socket: never talk to it, never remove it.
        message_ = QStringLiteral("The socket belongs to another user: ") + socketPath_;
        return Outcome::standalone;
    }

    switch (send(files)) {
    case Contact::answered:
        return Outcome::handedOver;
    case Contact::refused:
        return Outcome::refused;
    case Contact::failed:
        return Outcome::standalone;
    case Contact::nobody:
        break;
    }

    // Nobody answers: whatever socket file is there was left by a program
    // that ended.
    QLocalServer::removeServer(socketPath_);
    auto server = std::make_unique<InstanceServer>();
    if (!server->listen(socketPath_)) {
        message_ = QStringLiteral("Could not listen at ") + socketPath_;
        return Outcome::standalone;
    }
    server_ = std::move(server);
    return Outcome::listening;
}

InstanceHandOff::Contact InstanceHandOff::send(const QStringList& files)
{
    const QByteArray path = QFile::encodeName(socketPath_);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    if (size_t(path.size()) >= sizeof address.sun_path) {
        message_ = QStringLiteral("The socket path is too long: ") + socketPath_;
        return Contact::failed;
    }
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        message_ = QString::fromLocal8Bit(std::strerror(errno));
        return Contact::failed;
    }
    const auto closeSocket = qScopeGuard([fd] { ::close(fd); });
    const QDeadlineTimer deadline(waitMs_);

    // A program too busy to accept leaves its queue of connections full:
    // connecting is tried again until the wait is over.
    while (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        const int error = errno;
        if (error == ENOENT || error == ECONNREFUSED)
            return Contact::nobody;
        if (error == EISCONN)
            break;
        if ((error == EAGAIN || error == EINTR) && !deadline.hasExpired()) {
            ::poll(nullptr, 0, 10);
            continue;
        }
        message_ = error == EAGAIN
            ? QStringLiteral("The running program did not take the connection.")
            : QString::fromLocal8Bit(std::strerror(error));
        return Contact::failed;
    }

    const QByteArray request = InstanceProtocol::encodeRequest(files);
    qsizetype written = 0;
    QByteArray answer;
    // Reads what has arrived; true once the answer is whole or the
    // connection has ended.
    auto readSome = [&] {
        char chunk[4096];
        for (;;) {
            const ssize_t got = ::recv(fd, chunk, sizeof chunk, 0);
            if (got > 0) {
                answer.append(chunk, got);
                continue;
            }
            if (got < 0 && errno == EINTR)
                continue;
            // A refusal may close the connection with part of the request
            // unread, which ends it with a reset after the answer.
            const bool ended = got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
            return ended || InstanceProtocol::readAnswer(answer).has_value();
        }
    };
    bool done = false;
    while (!done) {
        const qint64 remaining = deadline.remainingTime();
        if (remaining == 0)
            break;
        pollfd watched { fd, short(POLLIN | (written < request.size() ? POLLOUT : 0)), 0 };
        const int ready = ::poll(&watched, 1, int(std::min<qint64>(remaining, 1000)));
        if (ready < 0 && errno != EINTR) {
            message_ = QString::fromLocal8Bit(std::strerror(errno));
            break;
        }
        if (ready <= 0)
            continue;
        if (watched.revents & (POLLIN | POLLHUP | POLLERR))
            done = readSome();
        if (!done && (watched.revents & POLLOUT)) {
            const ssize_t sent = ::send(
                fd, request.constData() + written, size_t(request.size() - written), MSG_NOSIGNAL);
            if (sent > 0)
                written += sent;
            else if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
                // The program closed the connection; its answer, if it
                // gave one, is still to be read.
                written = request.size();
        }
    }
    if (!done) {
        // Giving up: from this shutdown on the program can no longer answer,
        // and it drops a request it cannot answer. An answer that came
        // before it is still read here, and then the files are the
        // program's.
        ::shutdown(fd, SHUT_RDWR);
        readSome();
    }

    if (const std::optional<QString> refusal = InstanceProtocol::readAnswer(answer)) {
        if (refusal->isEmpty())
            return Contact::answered;
        message_ = *refusal;
        return Contact::refused;
    }
    if (done)
        message_ = QStringLiteral("The running program closed the connection without an answer.");
    else if (message_.isEmpty())
        message_ = QStringLiteral("The running program did not answer.");
    return Contact::failed;
}

} // namespace Quorvane
