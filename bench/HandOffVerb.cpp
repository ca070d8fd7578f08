#include "BenchVerb.h"

#include "Quorvane/shell/InstanceProtocol.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <vector>

// quorvane-bench handoff [--files N] [--request N] [--observe SECONDS]
//     [--program PATH] [--display]
// Starts the real program (offscreen, or on $DISPLAY with --display) with
// its own runtime and settings folders, then:
//  1. a second launch hands over --files files (default 10000) on its command
//     line: the time until that launch is answered and ends, then the same
//     for the next launch (one more file), and the program's resident memory
//     once it answers promptly again;
//  2. the bench itself sends --request files (default 100000, 0 skips it) in
//     one hand-off request (a command line holds at most 2 MiB), and pings
//     the program with "show the main window" requests for --observe seconds
//     (default 20): each ping's answer waits for the window's event loop, so
//     the longest ping is the longest stall.
// The files are empty .wav files in a temporary folder.
namespace
{

using Quorvane::InstanceProtocol::encodeRequest;
using Quorvane::InstanceProtocol::readAnswer;

struct Program {
    QProcess process;
    QString socketPath;
};

QStringList makeFiles(const QString& folder, const QString& stem, int count)
{
    QDir().mkpath(folder);
    QStringList paths;
    paths.reserve(count);
    for (int i = 0; i < count; ++i) {
        const QString path
            = folder + QStringLiteral("/%1%2.wav").arg(stem).arg(i, 6, 10, QLatin1Char('0'));
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            paths.append(path);
    }
    return paths;
}

// Sends one request and waits for its answer; the seconds it took, or a
// negative number when there was none within `timeoutMs`.
double sendRequest(const QString& socketPath, const QByteArray& request, int timeoutMs = 600'000)
{
    const bench::Stopwatch watch;
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    if (!socket.waitForConnected(timeoutMs))
        return -1;
    socket.write(request);
    QByteArray answer;
    while (!readAnswer(answer)) {
        socket.waitForBytesWritten(0);
        if (!socket.waitForReadyRead(timeoutMs) && socket.bytesAvailable() == 0)
            return -1;
        answer.append(socket.readAll());
    }
    return watch.seconds();
}

double ping(const QString& socketPath)
{
    return sendRequest(socketPath, encodeRequest({}));
}

// Runs a launch of the program with `arguments` and waits for it to end;
// the seconds until it ended, or a negative number when it failed.
double launchAndWait(
    const QString& program, const QStringList& arguments, const QProcessEnvironment& environment)
{
    QProcess launch;
    launch.setProcessEnvironment(environment);
    launch.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const bench::Stopwatch watch;
    launch.start(program, arguments);
    if (!launch.waitForFinished(600'000) || launch.exitStatus() != QProcess::NormalExit
        || launch.exitCode() != 0)
        return -1;
    return watch.seconds();
}

// "VmRSS" or "VmHWM" of a process, in MiB.
double memoryMb(qint64 pid, const char* field)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field)) {
            const QList<QByteArray> parts = line.simplified().split(' ');
            return parts.size() >= 2 ? parts[1].toDouble() / 1024.0 : -1;
        }
    }
    return -1;
}

// Pings until one answer comes within 50 ms: the program is idle again.
void waitUntilIdle(const QString& socketPath)
{
    for (int i = 0; i < 6000; ++i) {
        const double seconds = ping(socketPath);
        if (seconds >= 0 && seconds < 0.05)
            return;
        QThread::msleep(50);
    }
}

int run(const QStringList& args)
{
    const bench::Options options(args);
    const int fileCount = options.value(QStringLiteral("files"), QStringLiteral("10000")).toInt();
    const int requestCount
        = options.value(QStringLiteral("request"), QStringLiteral("100000")).toInt();
    const double observeSeconds
        = options.value(QStringLiteral("observe"), QStringLiteral("20")).toDouble();
    const QString programPath
        = options.value(QStringLiteral("program"), QStringLiteral(QUORVANE_PROGRAM_PATH));
    if (!QFileInfo(programPath).isExecutable())
        return bench::fail(QStringLiteral("no program at ") + programPath);

    QTemporaryDir dir;
    if (!dir.isValid())
        return bench::fail(QStringLiteral("no temporary folder"));
    const QString runtimeDir = dir.filePath(QStringLiteral("run"));
    QDir().mkpath(runtimeDir);
    QFile::setPermissions(
        runtimeDir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
    if (!options.has(QStringLiteral("display")))
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    const QString socketPath = runtimeDir + QStringLiteral("/quorvane.socket");

    const QStringList handedOver
        = makeFiles(dir.filePath(QStringLiteral("files")), QStringLiteral("clip"), fileCount);
    const QStringList next
        = makeFiles(dir.filePath(QStringLiteral("files")), QStringLiteral("next"), 1);
    const QStringList requested
        = makeFiles(dir.filePath(QStringLiteral("request")), QStringLiteral("take"), requestCount);

    QProcess program;
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(programPath, {});
    if (!program.waitForStarted(10'000))
        return bench::fail(QStringLiteral("the program did not start"));
    auto stop = [&program] {
        program.terminate();
        if (!program.waitForFinished(30'000))
            program.kill();
        program.waitForFinished(5'000);
    };
    bool listening = false;
    for (int i = 0; i < 300 && !listening; ++i) {
        listening = ping(socketPath) >= 0;
        if (!listening)
            QThread::msleep(50);
    }
    if (!listening) {
        stop();
        return bench::fail(QStringLiteral("the program does not listen at ") + socketPath);
    }
    waitUntilIdle(socketPath);
    const qint64 pid = program.processId();
    const double startRssMb = memoryMb(pid, "VmRSS:");

    // 1. A second launch with its files on the command line, then the next.
    const double sendingLaunch = launchAndWait(programPath, handedOver, environment);
    const double nextLaunch = launchAndWait(programPath, next, environment);
    const bench::Stopwatch settle;
    waitUntilIdle(socketPath);
    const double listedAfter = settle.seconds();
    const double rssMb = memoryMb(pid, "VmRSS:");

    std::printf("handoff files=%lld sending_launch_s=%.3f next_launch_s=%.3f "
                "idle_after_s=%.3f rss_start_mb=%.1f rss_mb=%.1f\n",
        static_cast<long long>(handedOver.size()), sendingLaunch, nextLaunch, listedAfter,
        startRssMb, rssMb);
    std::fflush(stdout);

    // 2. One request of many files, sent directly, and the stalls after it.
    if (!requested.isEmpty()) {
        const double answered = sendRequest(socketPath, encodeRequest(requested));
        std::vector<double> pings;
        const bench::Stopwatch observed;
        while (observed.seconds() < observeSeconds) {
            pings.push_back(ping(socketPath));
            QThread::msleep(50);
        }
        const double longest = pings.empty() ? -1 : *std::max_element(pings.begin(), pings.end());
        std::sort(pings.begin(), pings.end());
        const double median = pings.empty() ? -1 : pings[pings.size() / 2];
        std::printf("request files=%lld answered_s=%.3f pings=%zu longest_stall_s=%.3f "
                    "median_ping_s=%.3f rss_mb=%.1f peak_rss_mb=%.1f\n",
            static_cast<long long>(requested.size()), answered, pings.size(), longest, median,
            memoryMb(pid, "VmRSS:"), memoryMb(pid, "VmHWM:"));
    }
    stop();
    return sendingLaunch < 0 || nextLaunch < 0 ? 1 : 0;
}

const bench::BenchVerb verb(QStringLiteral("handoff"),
    QStringLiteral("[--files N] [--request N] [--observe SECONDS] [--program PATH] [--display]"),
    run);

} // namespace
