#include "Quorvane/shell/InstanceHandOff.h"

#include "Quorvane/shell/InstanceProtocol.h"
#include "Quorvane/shell/InstanceServer.h"

#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>

#include <unistd.h>

namespace Quorvane
{

QString InstanceHandOff::defaultSocketPath()
{
    const QString runtimeDir = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtimeDir.isEmpty() && QFileInfo(runtimeDir).isDir())
        return QDir(runtimeDir).filePath(QStringLiteral("quorvane.socket"));
    return QDir(QDir::tempPath())
        .filePath(QStringLiteral("quorvane-%1.socket").arg(quint64(getuid())));
}

InstanceHandOff::InstanceHandOff(QString socketPath)
    : socketPath_(std::move(socketPath))
{
}

InstanceHandOff::~InstanceHandOff() = default;

std::unique_ptr<InstanceServer> InstanceHandOff::takeServer()
{
    return std::move(server_);
}

InstanceHandOff::Outcome InstanceHandOff::run(const QStringList& files)
{
    QLockFile lock(socketPath_ + QStringLiteral(".lock"));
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
