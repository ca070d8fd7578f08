#include "Quorvane/shell/InstanceHandOff.h"

#include "Quorvane/shell/InstanceProtocol.h"
#include "Quorvane/shell/InstanceServer.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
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

InstanceHandOff::InstanceHandOff(SocketPlace place)
    : socketPath_(std::move(place.path))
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
    if (!lock.tryLock(waitMs)) {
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
    QLocalSocket socket;
    socket.connectToServer(socketPath_);
    if (!socket.waitForConnected(waitMs)) {
        const auto error = socket.error();
        if (error == QLocalSocket::ServerNotFoundError
            || error == QLocalSocket::ConnectionRefusedError)
            return Contact::nobody;
        message_ = socket.errorString();
        return Contact::failed;
    }

    socket.write(InstanceProtocol::encodeRequest(files));
    QByteArray answer;
    for (;;) {
        // The program may answer (and close) before it has read everything
        // when it refuses; the answer is read all the same.
        socket.waitForBytesWritten(0);
        answer.append(socket.readAll());
        if (const std::optional<QString> refusal = InstanceProtocol::readAnswer(answer)) {
            if (refusal->isEmpty())
                return Contact::answered;
            message_ = *refusal;
            return Contact::refused;
        }
        if (socket.state() != QLocalSocket::ConnectedState && socket.bytesAvailable() == 0) {
            message_
                = QStringLiteral("The running program closed the connection without an answer.");
            return Contact::failed;
        }
        if (!socket.waitForReadyRead(waitMs) && socket.bytesAvailable() == 0
            && socket.state() == QLocalSocket::ConnectedState) {
            message_ = QStringLiteral("The running program did not answer.");
            return Contact::failed;
        }
    }
}

} // namespace Quorvane
