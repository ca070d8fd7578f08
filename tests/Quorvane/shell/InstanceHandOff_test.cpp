#include "Quorvane/shell/InstanceProtocol.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>
#include <QTest>
#include <QtEndian>

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <memory>

using namespace Quorvane;

// The built program, started twice (or more) for real, as a file manager
// would start it: the first launch becomes the program, later ones hand their
// files over and end.
namespace
{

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

    QProcess* launch(const QStringList& arguments)
    {
        auto process = std::make_unique<QProcess>();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.file(QStringLiteral("run")));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.file(QStringLiteral("config")));
        environment.insert(
            QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("quorvane.Shell.info=true"));
        process->setProcessEnvironment(environment);
        process->setWorkingDirectory(dir.path());
        process->start(QStringLiteral(QUORVANE_BINARY_PATH), arguments);
        EXPECT_TRUE(process->waitForStarted(10000));
        processes.push_back(std::move(process));
        return processes.back().get();
    }

    // True once a program answers at the socket.
    bool waitForListener()
    {
        return QTest::qWaitFor(
            [this] {
                QLocalSocket socket;
                socket.connectToServer(socketPath());
                const bool connected = socket.waitForConnected(200);
                socket.abort();
                return connected;
            },
            15000);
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
            15000);
    }

    static bool finishes(QProcess* process, int expectedCode)
    {
        // waitForFinished says false for a process that has ended already.
        if (process->state() != QProcess::NotRunning && !process->waitForFinished(15000))
            return false;
        return process->exitStatus() == QProcess::NormalExit && process->exitCode() == expectedCode;
    }

    QString file(const char* name) const { return dir.file(QString::fromUtf8(name)); }

    testsupport::TempDir dir;
    std::vector<std::unique_ptr<QProcess>> processes;
};

} // namespace

TEST_F(InstanceHandOffTest, LaterLaunchHandsItsFilesToTheRunningProgram)
{
    QProcess* program = launch({ file("a.wav") });
    ASSERT_TRUE(waitForListener());
    QByteArray log;
    ASSERT_TRUE(waitForListing(program, { file("a.wav") }, &log)) << log.toStdString();

    // A relative path is made absolute by the launch that names it.
    QProcess* second = launch({ QStringLiteral("b.mov"), file("c.txt") });
    EXPECT_TRUE(finishes(second, 0)) << second->readAllStandardError().toStdString();
    EXPECT_TRUE(waitForListing(program, { file("a.wav"), file("b.mov") }, &log))
        << log.toStdString();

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
    ASSERT_TRUE(socket.waitForConnected(5000));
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
        10000));
    EXPECT_EQ(InstanceProtocol::readAnswer(answer), InstanceProtocol::requestTooLargeReason());

    // A launch naming a path over 64 KiB is refused: it says why and fails.
    const QString longPath = QStringLiteral("/") + QString(70 * 1024, QLatin1Char('x')) + ".wav";
    QProcess* second = launch({ longPath });
    EXPECT_TRUE(finishes(second, 1));
    EXPECT_TRUE(
        second->readAllStandardError().contains(InstanceProtocol::pathTooLongReason().toUtf8()));
    EXPECT_EQ(program->state(), QProcess::Running);
}

TEST_F(InstanceHandOffTest, SocketLeftByAnEndedProgramIsReplaced)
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
        15000));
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
