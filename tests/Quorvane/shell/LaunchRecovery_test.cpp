// The program settles at start what a run killed in the middle of an
// in-place replacement left behind.

#include "Quorvane/core/FileNames.h"
#include "Quorvane/core/OriginalFileReplacement.h"
#include "platform/foundation/RecoveryJournal.h"
#include "support/RecordingFileSystemCalls.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

using namespace Quorvane;

namespace
{

// The real file system without the swap in one step, killing the process
// once the original has been moved aside, before the converted file takes
// its name. Installed while it lives.
class KilledBetweenRenames final
{
public:
    KilledBetweenRenames()
    {
        // Only the exchange kind is refused, with EINVAL; every other call gets 0, so the
        // replacement has to move the original aside and rename the converted file in separate
        // steps.
        calls_.before = [](const QString& kind, const QStringList&) {
            return kind == QStringLiteral("exchange") ? EINVAL : 0;
        };
        // The second path of a renameNoReplace is its target; one holding _backup_ means the
        // original has just been moved aside. SIGKILL leaves no chance for cleanup, so the journal
        // entry stays behind.
        calls_.after = [](const QString& kind, const QStringList& paths, int) {
            if (kind == QStringLiteral("renameNoReplace")
                && paths[1].contains(QStringLiteral("_backup_")))
                ::kill(::getpid(), SIGKILL);
        };
    }

private:
    testsupport::RecordingFileSystemCalls calls_;
};

} // namespace

TEST(LaunchRecovery, TheProgramPutsBackAnOriginalThatAKillLeftInItsBackup)
{
    testsupport::TempDir dir;
    const QString config = dir.file(QStringLiteral("config"));
    const QString input = dir.file(QStringLiteral("take.wav"));
    const QString converted = FileNames::temporaryPath(input, QStringLiteral("wav"));
    const QByteArray original("the user's recording");
    for (const auto& [path, content] :
        { std::pair { input, original }, std::pair { converted, QByteArray("converted") } }) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

    // Anything still buffered would otherwise be written twice, once by each process after the
    // fork.
    std::fflush(stdout);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The journal lies under the directory later handed to the program as XDG_CONFIG_HOME,
        // which is where the program looks for it.
        platform::foundation::RecoveryJournal journal(
            config + QStringLiteral("/Quorvane/in-flight"));
        KilledBetweenRenames killed;
        try {
            OriginalReplacement::replaceOriginalFile(input, converted, journal);
        } catch (...) {
        }
        ::_exit(3);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    // The original is gone from its name, which shows the kill came between the two renames.
    ASSERT_FALSE(QFile::exists(input));

    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
    // XDG_RUNTIME_DIR must be owner-only, so a fresh directory with mode 0700 is given to the
    // program in place of the user's.
    QDir().mkpath(dir.file(QStringLiteral("run")));
    QFile::setPermissions(dir.file(QStringLiteral("run")),
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.file(QStringLiteral("run")));
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(QUORVANE_BINARY_PATH), {});
    ASSERT_TRUE(program.waitForStarted(10000));

    const QByteArray line
        = ("↩️ Restored original file after an interrupted replacement: " + input).toUtf8();
    // Lists every file whose name holds take_, hidden ones included, so no backup or temporary
    // file from the replacement is missed.
    auto leftovers = [&] {
        return QDir(dir.path())
            .entryList(QDir::Files | QDir::Hidden)
            .filter(QStringLiteral("take_"));
    };
    QByteArray console;
    // The restored line comes before the journal's other entries are
    // settled: wait for those too rather than stop the program between.
    const bool restored = QTest::qWaitFor(
        [&] {
            // Each read drains the pipe, so the output is gathered across polls.
            console += program.readAllStandardOutput();
            return QFile::exists(input) && console.contains(line) && leftovers().isEmpty();
        },
        15000);
    // The program keeps running on its own, so it is stopped before any assertion can end the test
    // early.
    program.kill();
    program.waitForFinished(5000);

    ASSERT_TRUE(restored) << console.toStdString();
    QFile file(input);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), original);
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(u' ').toStdString();
}
