// Quitting while a conversion's worker is stuck in a read (a dead network
// mount, a pipe nobody writes): the program removes its hidden temporaries
// and ends soon after its quit grace period instead of waiting for the worker
// for ever. The
// stuck worker never returns, so the program runs in a child process: this
// test binary started again in the child's role.

#include "ShellTestSupport.h"

#include "Quorvane/core/MediaConverter.h"
#include "Quorvane/mainwindow/ContentView.h"
#include "Quorvane/shell/MainWindow.h"
#include "Quorvane/shell/QuitDeadline.h"
#include "platform/media/ReaderSession.h"
#include "support/MediaFixtures.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Quorvane;

namespace
{

// The folder the parent prepared for the child: source.wav, a named pipe
// "pipe", the output folder "out"; the child writes "stuck" once its worker
// is about to block.
constexpr char kChildFolderVariable[] = "QUORVANE_TEST_STUCK_READER_FOLDER";
constexpr int kPacketsBeforeBlocking = 20;

// How long after SIGTERM the child may take to end: its quit grace period,
// and room for a loaded machine of two cores to run the rest of its way out
// (the event loop's last events, the teardown, the process's exit). Far
// below the 10 s after which the child counts as hung.
constexpr std::chrono::milliseconds kEndAfterSigterm
    = Quorvane::quitGracePeriod + std::chrono::milliseconds(2500);

QByteArray childFolder;
int packetsRead = 0;

// Called by the reading worker before each packet: after a few packets it
// opens the pipe, which nobody ever opens for writing, so the open waits for
// ever, as a read on a dead mount does.
void blockOnThePipe()
{
    if (++packetsRead != kPacketsBeforeBlocking)
        return;
    QFile marker(QString::fromLocal8Bit(childFolder + "/stuck"));
    if (marker.open(QIODevice::WriteOnly))
        marker.close();
    const int fd = ::open((childFolder + "/pipe").constData(), O_RDONLY | O_CLOEXEC);
    char byte = 0;
    [[maybe_unused]] const ssize_t got = ::read(fd, &byte, 1);
}

QStringList leftIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
}

} // namespace

// The child's role; run only by the test below.
TEST(QuitWithStuckReader, DISABLED_ChildProgram)
{
    childFolder = qgetenv(kChildFolderVariable);
    if (childFolder.isEmpty())
        GTEST_SKIP() << "run by QuitWithStuckReader.EndsSoonAfterSigtermAndLeavesNoTemporary";
    const QString folder = QString::fromLocal8Bit(childFolder);
    platform::foundation::UserDefaults::setStandardFileForTesting(folder + "/settings.ini");
    platform::media::setPacketReadHookForTesting(&blockOnThePipe);

    mainwindowtest::RecordingAlertPresenter alerts;
    QuorvaneApp::Options options;
    options.alertPresenter = &alerts;
    auto app = std::make_unique<QuorvaneApp>(std::move(options));
    app->showMainWindow();
    MediaConverter& converter = app->mainWindow()->model().mediaConverter();
    ConversionSettings settings;
    settings.outputFormat = OutputFormat::audio(AudioFormat::m4a);
    settings.audioSettings.codec = AudioCodec::aac;
    settings.audioSettings.bitrate = AudioBitrate::kbps128;
    converter.convertFiles({ folder + "/source.wav" }, settings, FileOptions {}, folder + "/out",
        {}, AudioLevelTarget::none(), false, [](const QString&) {});

    // The program's own way out: SIGTERM ends the event loop, the teardown
    // waits for the stuck worker, and the quit deadline ends the process.
    runUntilQuit();
    app.reset();
    ADD_FAILURE() << "the teardown returned although its worker is stuck";
}

TEST(QuitWithStuckReader, EndsSoonAfterSigtermAndLeavesNoTemporary)
{
    testsupport::TempDir dir;
    testsupport::AudioFixtureOptions tone;
    tone.durationSeconds = 20;
    tone.channels = 1;
    testsupport::makeAudioFile(dir.file(QStringLiteral("source.wav")), tone);
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.file(QStringLiteral("pipe"))).constData(), 0600), 0);
    const QString output = dir.file(QStringLiteral("out"));
    QDir().mkpath(output);

    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QString::fromLatin1(kChildFolderVariable), dir.path());
    child.setProcessEnvironment(environment);
    // A pipe nobody reads could fill and hold the child's console lines up.
    child.setStandardOutputFile(dir.file(QStringLiteral("child.log")));
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(),
        { QStringLiteral("--gtest_also_run_disabled_tests"),
            QStringLiteral("--gtest_filter=QuitWithStuckReader.DISABLED_ChildProgram") });
    ASSERT_TRUE(child.waitForStarted(10000));
    const bool stuck = QTest::qWaitFor(
        [&] {
            return QFileInfo::exists(dir.file(QStringLiteral("stuck")))
                || child.state() == QProcess::NotRunning;
        },
        60000);
    if (!stuck || child.state() == QProcess::NotRunning) {
        child.kill();
        child.waitForFinished(5000);
        QFile log(dir.file(QStringLiteral("child.log")));
        log.open(QIODevice::ReadOnly);
        FAIL() << "the child's worker did not reach its read: " << log.readAll().toStdString();
    }
    const QStringList during = leftIn(output);
    ASSERT_EQ(during.size(), 1) << during.join(", ").toStdString();
    EXPECT_TRUE(during.front().startsWith(QLatin1Char('.'))
        && during.front().endsWith(QStringLiteral(".part")))
        << during.front().toStdString();

    QElapsedTimer sinceSignal;
    sinceSignal.start();
    ::kill(static_cast<pid_t>(child.processId()), SIGTERM);
    const bool ended = child.waitForFinished(10000);
    const qint64 elapsed = sinceSignal.elapsed();
    if (!ended) {
        child.kill();
        child.waitForFinished(5000);
    }
    ASSERT_TRUE(ended) << "the child waited for its stuck worker";
    EXPECT_LT(elapsed, kEndAfterSigterm.count());
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0);
    EXPECT_TRUE(leftIn(output).isEmpty()) << leftIn(output).join(", ").toStdString();
}
