#pragma once

#include <QString>
#include <QStringList>

#include <memory>

namespace Quorvane
{

class InstanceServer;

// Decides at launch whether this process is the program or only a messenger
// to the program that runs already for the same user.
//
// Under a lock file next to the socket, it first tries to reach a running
// program. If one answers, the launch's files go to it. If none does, a
// socket left behind by a program that ended is removed and this process
// listens in its place. The lock makes two launches at the same moment take
// turns, so only one of them listens.
class InstanceHandOff
{
public:
    enum class Outcome {
        listening, // this process is the program and listens for later launches
        handedOver, // a running program took the files; exit 0
        refused, // a running program refused the request; exit 1
        standalone, // no hand-off possible; run without listening
    };

    // How long a launch waits for the lock, and for the running program to
    // take the connection and answer. A launch that gives up opens its files
    // itself; the running program then drops its request (see
    // InstanceServer).
    static constexpr int defaultWaitMs = 10'000;

    // Where the socket goes, or why it has no safe place (`path` empty).
    struct SocketPlace {
        QString path;
        QString problem;
    };

    // $XDG_RUNTIME_DIR/quorvane.socket; when that variable is unset,
    // quorvane.socket in the folder "quorvane-<user id>" of the temporary
    // folder, made owner-only (0700). No place when that folder belongs to
    // another user, is no folder, or cannot be made owner-only.
    static SocketPlace defaultSocketPlace();

    // With an empty path, run() gives `standalone` at once, with the
    // place's problem as the message.
    explicit InstanceHandOff(SocketPlace place = defaultSocketPlace(), int waitMs = defaultWaitMs);
    ~InstanceHandOff();

    // `files` are absolute paths; empty asks the running program to show its
    // main window.
    Outcome run(const QStringList& files);

    // With `listening`: the server, for the caller to keep.
    std::unique_ptr<InstanceServer> takeServer();
    // With `refused` or `standalone`: why.
    const QString& message() const { return message_; }

private:
    static bool makePrivateFolder(const QString& path, QString* problem);

    enum class Contact { answered, refused, nobody, failed };
    Contact send(const QStringList& files);

    QString socketPath_;
    int waitMs_;
    std::unique_ptr<InstanceServer> server_;
    QString message_;
};

} // namespace Quorvane
