#include "Quorvane/shell/InstanceHandOff.h"
#include "Quorvane/shell/InstanceProtocol.h"
#include "Quorvane/shell/InstanceServer.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <memory>
#include <optional>
#include <vector>

using namespace Quorvane;

// The server in this process, with clients made of plain sockets: what a
// flood of connections does to it, and that it serves again afterwards.
namespace
{

class InstanceServerTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(server.listen(dir.file(QStringLiteral("q.socket")))); }

    void TearDown() override
    {
        for (const int fd : clients)
            ::close(fd);
    }

    // A connection that sends nothing; -1 with errno set when none could be made.
    int idleConnection() const
    {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return -1;
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        const QByteArray path = QFile::encodeName(server.socketPath());
        std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
            const int error = errno;
            ::close(fd);
            errno = error;
            return -1;
        }
        return fd;
    }

    void closeClients()
    {
        for (const int fd : clients)
            ::close(fd);
        clients.clear();
    }

    // The answer to a request of `paths`; nothing when none came.
    std::optional<QString> handOff(const QStringList& paths) const
    {
        QLocalSocket socket;
        socket.connectToServer(server.socketPath());
        if (!socket.waitForConnected(5000))
            return std::nullopt;
        socket.write(InstanceProtocol::encodeRequest(paths));
        socket.flush();
        QByteArray answer;
        const bool answered = QTest::qWaitFor(
            [&] {
                answer.append(socket.readAll());
                return InstanceProtocol::readAnswer(answer).has_value();
            },
            10000);
        return answered ? InstanceProtocol::readAnswer(answer) : std::nullopt;
    }

    testsupport::TempDir dir;
    InstanceServer server;
    std::vector<int> clients;
};

// The process's soft limit of descriptors, lowered for one test and put back.
class LoweredDescriptorLimit
{
public:
    explicit LoweredDescriptorLimit(rlim_t soft)
    {
        ::getrlimit(RLIMIT_NOFILE, &saved_);
        rlimit lowered = saved_;
        lowered.rlim_cur = soft;
        lowered_ = ::setrlimit(RLIMIT_NOFILE, &lowered) == 0;
    }
    ~LoweredDescriptorLimit() { ::setrlimit(RLIMIT_NOFILE, &saved_); }
    bool lowered() const { return lowered_; }

private:
    rlimit saved_ {};
    bool lowered_ = false;
};

int highestOpenDescriptor()
{
    int highest = 2;
    const QStringList entries
        = QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System);
    for (const QString& entry : entries)
        highest = std::max(highest, entry.toInt());
    return highest;
}

} // namespace

// Accepting fails when the process has no descriptor left. The server keeps
// its socket and serves the next launch once descriptors are free again.
TEST_F(InstanceServerTest, KeepsListeningWhenAcceptRunsOutOfDescriptors)
{
    QSignalSpy opened(&server, &InstanceServer::filesOpened);
    {
        // Room for a few connections only: each takes two descriptors here,
        // the client's and the one the server accepts it with.
        LoweredDescriptorLimit limit(rlim_t(highestOpenDescriptor()) + 1 + 16);
        ASSERT_TRUE(limit.lowered());
        for (int i = 0; i < 4; ++i) {
            const int fd = idleConnection();
            ASSERT_GE(fd, 0) << std::strerror(errno);
            clients.push_back(fd);
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return server.openConnections() == 4; }, 5000));
        // Every other descriptor taken, then one more connection: the
        // server has none left to accept it with.
        std::vector<int> fillers;
        for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;)
            fillers.push_back(fd);
        ASSERT_EQ(errno, EMFILE);
        ASSERT_FALSE(fillers.empty());
        ::close(fillers.back());
        fillers.pop_back();
        const int last = idleConnection();
        ASSERT_GE(last, 0) << std::strerror(errno);
        clients.push_back(last);
        ASSERT_TRUE(QTest::qWaitFor([&] { return server.acceptFailures() > 0; }, 5000));
        EXPECT_TRUE(server.isListening());
        EXPECT_TRUE(QFileInfo::exists(server.socketPath()));
        for (const int fd : fillers)
            ::close(fd);
        closeClients();
    }

    EXPECT_EQ(handOff({ QStringLiteral("/media/a.wav") }), QString());
    ASSERT_TRUE(opened.size() == 1 || opened.wait(5000));
    EXPECT_EQ(
        opened.first().first().toStringList(), QStringList { QStringLiteral("/media/a.wav") });
    EXPECT_TRUE(QTest::qWaitFor([&] { return server.openConnections() == 0; }, 5000));
}

// Idle connections are read at most `maxConnections` at a time; a request
// behind them waits its turn and is served once they close.
TEST_F(InstanceServerTest, IdleConnectionsCannotSilenceTheHandOff)
{
    const int idle = InstanceServer::maxConnections + 40;
    for (int i = 0; i < idle; ++i) {
        const int fd = idleConnection();
        ASSERT_GE(fd, 0) << std::strerror(errno);
        clients.push_back(fd);
    }
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return server.openConnections() == InstanceServer::maxConnections; }, 5000));
    QTest::qWait(50);
    EXPECT_EQ(server.openConnections(), InstanceServer::maxConnections);
    EXPECT_EQ(server.acceptFailures(), 0);

    closeClients();
    QSignalSpy reopen(&server, &InstanceServer::reopenRequested);
    EXPECT_EQ(handOff({}), QString());
    EXPECT_TRUE(reopen.size() == 1 || reopen.wait(5000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return server.openConnections() == 0; }, 5000));
}

// A launch that gives up waiting opens its files itself; the program reads
// the request later and must not list them as well. The server runs on this
// thread, so it reads nothing while the launch waits: the launch gives up
// before the request is read, whatever the machine's speed.
TEST_F(InstanceServerTest, ARequestWhoseLaunchGaveUpIsNotTaken)
{
    QSignalSpy opened(&server, &InstanceServer::filesOpened);
    QSignalSpy reopen(&server, &InstanceServer::reopenRequested);
    const QStringList files { QStringLiteral("/media/late.wav"), QStringLiteral("/media/b.mov") };

    InstanceHandOff launch({ server.socketPath(), {} }, 100);
    EXPECT_EQ(launch.run(files), InstanceHandOff::Outcome::standalone);
    EXPECT_EQ(launch.message(), QStringLiteral("The running program did not answer."));

    // The program gets to the request: complete, but no longer answerable.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.withdrawnRequests() == 1; }, 5000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return server.openConnections() == 0; }, 5000));
    EXPECT_EQ(opened.size(), 0);
    EXPECT_EQ(reopen.size(), 0);

    // A launch that waits is served as before, and only its files are listed.
    EXPECT_EQ(handOff({ QStringLiteral("/media/next.wav") }), QString());
    ASSERT_TRUE(opened.size() == 1 || opened.wait(5000));
    EXPECT_EQ(
        opened.first().first().toStringList(), QStringList { QStringLiteral("/media/next.wav") });
    EXPECT_EQ(server.withdrawnRequests(), 1);
}

// The socket file goes with the server, unless another has replaced it.
TEST(InstanceServerSocketFile, GoesWithTheServerOnlyWhenItIsItsOwn)
{
    testsupport::TempDir dir;
    const QString path = dir.file(QStringLiteral("q.socket"));
    auto first = std::make_unique<InstanceServer>();
    ASSERT_TRUE(first->listen(path));
    // A later program removed this one's file and listens there now.
    ASSERT_TRUE(QFile::remove(path));
    auto later = std::make_unique<InstanceServer>();
    ASSERT_TRUE(later->listen(path));
    first.reset();
    EXPECT_TRUE(QFileInfo::exists(path));
    later.reset();
    EXPECT_FALSE(QFileInfo::exists(path));
}
