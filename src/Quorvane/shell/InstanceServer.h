#pragma once

#include <QLocalServer>
#include <QObject>
#include <QStringList>

namespace Quorvane
{

// The running program's end of the hand-off: listens on a local socket that
// only its own user may open, reads each later launch's request, passes it
// on and answers it (see InstanceProtocol).
class InstanceServer : public QObject
{
    Q_OBJECT

public:
    // A request that has not fully arrived by then is dropped.
    static constexpr int requestTimeoutMs = 10'000;

    explicit InstanceServer(QObject* parent = nullptr);
    ~InstanceServer() override;

    // Listens at `socketPath`; the caller has made sure no live program
    // listens there. False when the socket cannot be made.
    bool listen(const QString& socketPath);
    QString socketPath() const;

signals:
    // A later launch named these files (absolute paths, in its order).
    void filesOpened(const QStringList& paths);
    // A later launch without files: show the main window.
    void reopenRequested();

private:
    void acceptConnections();

    QLocalServer server_;
};

} // namespace Quorvane
