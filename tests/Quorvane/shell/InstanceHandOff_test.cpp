#include "Quorvane/shell/InstanceHandOff.h"
#include "Quorvane/shell/InstanceProtocol.h"
#include "Quorvane/shell/InstanceServer.h"
#include "support/TempDir.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>
#include <QScopeGuard>
#include <QTest>
#include <QtEndian>

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <utility>

using namespace Quorvane;

// The built program, started twice (or more) for real, as a file manager
// would start it: the first launch becomes the program, later ones hand their
// files over and end.
namespace
{

// How long a wait for a program's state may take: far more than it needs
// on an idle machine, so that a busy one only makes the test slower.
constexpr int patienceMs = 60'000;

class InstanceHandOffTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QDir().mkpath(dir.file(QStringLiteral("run")));
        QDir().mkpath(dir.file(QStringLiteral("config")));
        QFile::setPermissions(dir.file(QStringLiteral("run")),
            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

    void TearDown() override
    {
        for (const auto& process : processes) {
            if (process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished(5000);
            }
        }
    }

    QString socketPath() const { return dir.file(QStringLiteral("run/quorvane.socket")); }

    // `withoutRuntimeDir`: XDG_RUNTIME_DIR unset and the temporary folder at
    // `tmp` of the test's folder.
    QProcess* launch(const QStringList& arguments, bool withoutRuntimeDir = false)
    {
        auto process = std::make_unique<QProcess>();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        if (withoutRuntimeDir) {
            environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
            environment.insert(QStringLiteral("TMPDIR"), dir.file(QStringLiteral("tmp")));
        } else {
            environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.file(QStringLiteral("run")));
        }
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.file(QStringLiteral("config")));
        environment.insert(
            QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("quorvane.Shell.info=true"));
        process->setProcessEnvironment(environment);
        process->setWorkingDirectory(dir.path());
        process->start(QStringLiteral(QUORVANE_BINARY_PATH), arguments);
        EXPECT_TRUE(process->waitForStarted(patienceMs));
        processes.push_back(std::move(process));
        return processes.back().get();
    }

    // True once a program answers at the socket.
    bool waitForListener() { return waitForListenerAt(socketPath()); }
    static bool waitForListenerAt(const QString& path)
    {
        return QTest::qWaitFor(
            [&] {
                QLocalSocket socket;
                socket.connectToServer(path);
                const bool connected = socket.waitForConnected(200);
                socket.abort();
                return connected;
            },
            patienceMs);
    }

    // True once the program's log says its main window lists `files`.
    static bool waitForListing(QProcess* program, const QStringList& files, QByteArray* log)
    {
        const QByteArray line = QByteArrayLiteral("Main window lists: ")
            + files.join(QStringLiteral(", ")).toUtf8() + '\n';
        return QTest::qWaitFor(
            [&] {
                log->append(program->readAllStandardError());
                return log->contains(line);
            },
            patienceMs);
    }

    // The program's answer to raw request bytes. Sent on a plain socket that
    // keeps reading after a failed write: a program that refuses a request
    // closes with the rest unsent, and its answer is still there to read.
    // (A QLocalSocket drops what it has not read yet once a write fails.)
    std::optional<QString> answerTo(const QByteArray& request) const
    {
        const QByteArray path = QFile::encodeName(socketPath());
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        if (size_t(path.size()) >= sizeof address.sun_path)
            return std::nullopt;
        std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd < 0)
            return std::nullopt;
        const auto closeSocket = qScopeGuard([fd] { ::close(fd); });
        const QDeadlineTimer deadline(patienceMs);
        while (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
            if (errno == EISCONN)
                break;
            if ((errno != EAGAIN && errno != EINTR) || deadline.hasExpired())
                return std::nullopt;
            ::poll(nullptr, 0, 10);
        }
        qsizetype written = 0;
        QByteArray answer;
        bool ended = false;
        while (!ended && !InstanceProtocol::readAnswer(answer) && !deadline.hasExpired()) {
            pollfd watched { fd, short(POLLIN | (written < request.size() ? POLLOUT : 0)), 0 };
            if (::poll(&watched, 1, 100) <= 0)
                continue;
            if (watched.revents & (POLLIN | POLLHUP | POLLERR)) {
                char chunk[4096];
                const ssize_t got = ::recv(fd, chunk, sizeof chunk, 0);
                if (got > 0)
                    answer.append(chunk, got);
                else if (got == 0 || (errno != EAGAIN && errno != EINTR))
                    ended = true;
                continue;
            }
            const ssize_t sent = ::send(fd, request.constData() + written,
                size_t(request.size() - written), MSG_NOSIGNAL);
            if (sent > 0)
                written += sent;
            else if (errno != EAGAIN && errno != EINTR)
                written = request.size();
        }
        return InstanceProtocol::readAnswer(answer);
    }

    static bool finishes(QProcess* process, int expectedCode)
    {
        // waitForFinished says false for a process that has ended already.
        if (process->state() != QProcess::NotRunning && !process->waitForFinished(patienceMs))
            return false;
        return process->exitStatus() == QProcess::NormalExit && process->exitCode() == expectedCode;
    }

    QString file(const char* name) const { return dir.file(QString::fromUtf8(name)); }

    // A request of one path given as raw bytes.
    static QByteArray rawRequest(const QByteArray& path)
    {
        char size[4];
        qToBigEndian(quint32(path.size()), size);
        const QByteArray body = QByteArray(size, 4) + path;
        qToBigEndian(quint32(body.size()), size);
        return QByteArray(size, 4) + body;
    }

    // The most memory a running process has held, in KiB.
    static qint64 peakMemoryKiB(QProcess* process)
    {
        QFile status(QStringLiteral("/proc/%1/status").arg(process->processId()));
        if (!status.open(QIODevice::ReadOnly))
            return -1;
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("VmHWM:"))
                return line.mid(6).simplified().split(' ').first().toLongLong();
        }
        return -1;
    }

    // The soft and hard limits of open files of a running process.
    static std::pair<QByteArray, QByteArray> descriptorLimits(QProcess* process)
    {
        QFile limits(QStringLiteral("/proc/%1/limits").arg(process->processId()));
        if (!limits.open(QIODevice::ReadOnly))
            return {};
        for (const QByteArray& line : limits.readAll().split('\n')) {
            if (!line.startsWith("Max open files"))
                continue;
            const QList<QByteArray> fields = line.mid(14).simplified().split(' ');
            if (fields.size() >= 2)
                return { fields.at(0), fields.at(1) };
        }
        return {};
    }

    testsupport::TempDir dir;
    std::vector<std::unique_ptr<QProcess>> processes;
};

} // namespace

TEST_F(InstanceHandOffTest, LaterLaunchHandsItsFilesToTheRunningProgram)
{
    // Started with the usual soft limit of descriptors below the hard one.
    rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    rlimit lowered = saved;
    lowered.rlim_cur = std::min<rlim_t>(saved.rlim_max / 2, 1024);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &lowered), 0);
    QProcess* program = launch({ file("a.wav") });
    ::setrlimit(RLIMIT_NOFILE, &saved);
    ASSERT_TRUE(waitForListener());
    QByteArray log;
    ASSERT_TRUE(waitForListing(program, { file("a.wav") }, &log)) << log.toStdString();

    // A relative path is made absolute by the launch that names it.
    QProcess* second = launch({ QStringLiteral("b.mov"), file("c.txt") });
    EXPECT_TRUE(finishes(second, 0)) << second->readAllStandardError().toStdString();
    EXPECT_TRUE(waitForListing(program, { file("a.wav"), file("b.mov") }, &log))
        << log.toStdString();

    // Descriptors for many connections and files at once.
    const auto [soft, hard] = descriptorLimits(program);
    EXPECT_FALSE(soft.isEmpty());
    EXPECT_EQ(soft, hard);

    // Without files a launch only asks for the main window.
    QProcess* reopen = launch({});
    EXPECT_TRUE(finishes(reopen, 0));
    EXPECT_EQ(program->state(), QProcess::Running);

    // SIGTERM quits the program cleanly; its socket goes with it.
    program->terminate();
    EXPECT_TRUE(finishes(program, 0)) << program->readAllStandardError().toStdString();
    EXPECT_FALSE(QFileInfo::exists(socketPath()));
}

TEST_F(InstanceHandOffTest, MalformedRequestsAreRefused)
{
    QProcess* program = launch({});
    ASSERT_TRUE(waitForListener());

    // A request announcing more than 64 MiB is answered with the reason at once.
    QLocalSocket socket;
    socket.connectToServer(socketPath());
    ASSERT_TRUE(socket.waitForConnected(patienceMs));
    char raw[4];
    qToBigEndian(quint32(64 * 1024 * 1024 + 1), raw);
    socket.write(raw, 4);
    QByteArray answer;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            socket.waitForReadyRead(100);
            answer.append(socket.readAll());
            return InstanceProtocol::readAnswer(answer).has_value();
        },
        patienceMs));
    EXPECT_EQ(InstanceProtocol::readAnswer(answer), InstanceProtocol::requestTooLargeReason());

    // Paths the program cannot place, and bytes after the last path, whose
    // first four would read as a count of 16 MiB.
    const char* const trailing = "\x01\x00\x00\x00";
    const struct {
        const char* name;
        QByteArray request;
    } malformed[] = {
        { "relative path", InstanceProtocol::encodeRequest({ QStringLiteral("a.wav") }) },
        // Bytes no command line can carry, which would list a file of
        // another name ("/a" or a name with U+FFFD in it).
        { "NUL byte", rawRequest(QByteArray("/a\0.txt", 7)) },
        { "not UTF-8", rawRequest("/R\xe9sum\xe9.wav") },
        { "bytes after the last path",
            [&] {
                QByteArray body = InstanceProtocol::encodeRequest({ file("a.wav") }).mid(4)
                    + QByteArray(trailing, 4) + "tail";
                char size[4];
                qToBigEndian(quint32(body.size()), size);
                return QByteArray(size, 4) + body;
            }() },
    };
    for (const auto& c : malformed)
        EXPECT_EQ(answerTo(c.request), InstanceProtocol::malformedReason()) << c.name;

    // A launch naming a path longer than any file can have (here 64 KiB,
    // which the window would take seconds to lay out in its alert) is
    // refused as malformed: it says so and fails.
    const QString longPath = QStringLiteral("/") + QString(64 * 1024, QLatin1Char('x')) + ".wav";
    QProcess* second = launch({ longPath });
    EXPECT_TRUE(finishes(second, 1));
    EXPECT_TRUE(
        second->readAllStandardError().contains(InstanceProtocol::malformedReason().toUtf8()));
    EXPECT_EQ(program->state(), QProcess::Running);
}

// 2.6 million short paths fit the 64 MiB limit but are more than a command
// line can name: the program refuses them as soon as it has counted past
// that, stays small and answers the next launch.
TEST_F(InstanceHandOffTest, RequestOfMillionsOfPathsIsRefusedWithoutStallingTheProgram)
{
    QProcess* program = launch({});
    ASSERT_TRUE(waitForListener());

    constexpr int total = 2'600'000;
    const QByteArray one = QByteArray::fromRawData("\0\0\0\x08/abcdefg", 12);
    QByteArray request(4 + qsizetype(total) * one.size(), Qt::Uninitialized);
    qToBigEndian(quint32(request.size() - 4), request.data());
    for (int i = 0; i < total; ++i)
        std::memcpy(request.data() + 4 + qsizetype(i) * one.size(), one.constData(), 12);
    ASSERT_LE(request.size() - 4, qsizetype(InstanceProtocol::maxRequestBytes));

    EXPECT_EQ(answerTo(request), InstanceProtocol::tooManyPathsReason());
    EXPECT_EQ(answerTo(InstanceProtocol::encodeRequest({})), QString());
    const qint64 peak = peakMemoryKiB(program);
    EXPECT_GT(peak, 0);
    EXPECT_LT(peak, 512 * 1024);
    EXPECT_EQ(program->state(), QProcess::Running);
}

TEST_F(InstanceHandOffTest, SocketAndLockLeftByAnEndedProgramAreNoObstacle)
{
    // A socket file nobody listens on, as a crashed program leaves it.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    const QByteArray path = QFile::encodeName(socketPath());
    ASSERT_LT(size_t(path.size()), sizeof address.sun_path);
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
    ASSERT_TRUE(QFileInfo::exists(socketPath()));
    // And the lock file beside it, as a launch killed while deciding leaves
    // it: the lock went with that process, the file stops nobody.
    QFile lockFile(socketPath() + QStringLiteral(".lock"));
    ASSERT_TRUE(lockFile.open(QIODevice::WriteOnly));
    lockFile.write("4242\nquorvane\nhost\n");
    lockFile.close();

    QProcess* program = launch({ file("a.wav") });
    ASSERT_TRUE(waitForListener());
    QProcess* second = launch({ file("b.wav") });
    EXPECT_TRUE(finishes(second, 0));
    QByteArray log;
    EXPECT_TRUE(waitForListing(program, { file("a.wav"), file("b.wav") }, &log))
        << log.toStdString();
}

TEST_F(InstanceHandOffTest, TwoLaunchesAtOnceGiveOneProgram)
{
    QProcess* first = launch({ file("a.wav") });
    QProcess* second = launch({ file("b.wav") });
    // One of them hands over and ends; the other is the program.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return first->state() == QProcess::NotRunning
                || second->state() == QProcess::NotRunning;
        },
        patienceMs));
    QProcess* messenger = first->state() == QProcess::NotRunning ? first : second;
    QProcess* program = messenger == first ? second : first;
    EXPECT_TRUE(finishes(messenger, 0)) << messenger->readAllStandardError().toStdString();
    QTest::qWait(300);
    EXPECT_EQ(program->state(), QProcess::Running);

    const QStringList order = program == first ? QStringList { file("a.wav"), file("b.wav") }
                                               : QStringList { file("b.wav"), file("a.wav") };
    QByteArray log;
    EXPECT_TRUE(waitForListing(program, order, &log)) << log.toStdString();
}

// Without XDG_RUNTIME_DIR the socket goes to a folder of the temporary folder
// that only this user may enter, and the hand-off works there as well.
TEST_F(InstanceHandOffTest, PrivateFolderWithoutRuntimeDir)
{
    QDir().mkpath(dir.file(QStringLiteral("tmp")));
    const QString folder = dir.file(QStringLiteral("tmp/quorvane-%1").arg(quint64(getuid())));
    QProcess* program = launch({ file("a.wav") }, true);
    ASSERT_TRUE(waitForListenerAt(folder + QStringLiteral("/quorvane.socket")));
    struct stat status {
    };
    ASSERT_EQ(stat(QFile::encodeName(folder).constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0700u);

    QProcess* second = launch({ file("b.wav") }, true);
    EXPECT_TRUE(finishes(second, 0)) << second->readAllStandardError().toStdString();
    QByteArray log;
    EXPECT_TRUE(waitForListing(program, { file("a.wav"), file("b.wav") }, &log))
        << log.toStdString();
}

// A folder by that name that is not a private folder of this user is never
// used: each launch runs alone at once and says so once.
TEST_F(InstanceHandOffTest, UnusablePrivateFolderMeansRunningAlone)
{
    QDir().mkpath(dir.file(QStringLiteral("tmp")));
    QFile blocker(dir.file(QStringLiteral("tmp/quorvane-%1").arg(quint64(getuid()))));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    QProcess* first = launch({ file("a.wav") }, true);
    QProcess* second = launch({ file("b.wav") }, true);
    QByteArray firstLog;
    QByteArray secondLog;
    EXPECT_TRUE(waitForListing(first, { file("a.wav") }, &firstLog)) << firstLog.toStdString();
    EXPECT_TRUE(waitForListing(second, { file("b.wav") }, &secondLog)) << secondLog.toStdString();
    EXPECT_EQ(firstLog.count("Running without the hand-off"), 1) << firstLog.toStdString();
    EXPECT_TRUE(QFileInfo(blocker.fileName()).isFile());
}

// The place of the socket as a launch chooses it, with the environment of
// this test process changed for the while.
TEST(InstanceSocketPlace, PrivateFolderIsMadeOwnerOnlyOrRefused)
{
    testsupport::TempDir dir;
    const QByteArray runtimeDir = qgetenv("XDG_RUNTIME_DIR");
    const QByteArray tmpDir = qgetenv("TMPDIR");
    qunsetenv("XDG_RUNTIME_DIR");
    qputenv("TMPDIR", QFile::encodeName(dir.path()));
    const QString folder = dir.file(QStringLiteral("quorvane-%1").arg(quint64(getuid())));
    const QByteArray native = QFile::encodeName(folder);

    // Made, and made owner-only when it was open to others.
    InstanceHandOff::SocketPlace place = InstanceHandOff::defaultSocketPlace();
    EXPECT_EQ(place.path, folder + QStringLiteral("/quorvane.socket"));
    ASSERT_EQ(chmod(native.constData(), 0755), 0);
    place = InstanceHandOff::defaultSocketPlace();
    EXPECT_EQ(place.path, folder + QStringLiteral("/quorvane.socket"));
    struct stat status {
    };
    ASSERT_EQ(stat(native.constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0700u);

    // Not a folder (a link to one counts as none): no place, and a launch
    // runs alone at once, saying why.
    ASSERT_TRUE(QDir(folder).removeRecursively());
    ASSERT_TRUE(QFile::link(dir.path(), folder));
    place = InstanceHandOff::defaultSocketPlace();
    EXPECT_TRUE(place.path.isEmpty());
    EXPECT_FALSE(place.problem.isEmpty());
    InstanceHandOff handOff(place);
    EXPECT_EQ(handOff.run({ QStringLiteral("/a.wav") }), InstanceHandOff::Outcome::standalone);
    EXPECT_EQ(handOff.message(), place.problem);
    EXPECT_EQ(handOff.takeServer(), nullptr);

    qputenv("XDG_RUNTIME_DIR", runtimeDir);
    if (runtimeDir.isNull())
        qunsetenv("XDG_RUNTIME_DIR");
    qputenv("TMPDIR", tmpDir);
    if (tmpDir.isNull())
        qunsetenv("TMPDIR");
}
