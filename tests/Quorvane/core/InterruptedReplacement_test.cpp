// A conversion killed at any step (SIGKILL, a crash, a power cut) leaves
// what the recovery journal names, and the next launch settles it: the
// source's name holds a whole file again and no hidden file stays behind.

#include "Quorvane/core/FileNames.h"
#include "Quorvane/core/OriginalFileReplacement.h"
#include "Quorvane/core/OutputPlacement.h"

#include "platform/foundation/Console.h"
#include "platform/foundation/RecoveryJournal.h"
#include "platform/media/OutputFile.h"
#include "support/FileContents.h"
#include "support/RecordingFileSystemCalls.h"
#include "support/TempDir.h"
#include "support/Utf8String.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

using namespace Quorvane;
using platform::foundation::Console;
using platform::foundation::RecoveryJournal;

using testsupport::readFile;
using testsupport::writeFile;

namespace
{

using testsupport::s;

[[noreturn]] void die()
{
    ::kill(::getpid(), SIGKILL);
    ::_exit(9);
}

// The real file system, with the process killed right after a chosen step
// of a replacement (or just before the swap), and the swap in one step
// available or not. Installed while it lives.
class KillingFileSystem
{
public:
    enum class Step { none, beforeSwap, swap, originalAside, convertedIn };
    Step killAfter = Step::none;
    bool canSwap = true;

    KillingFileSystem()
    {
        calls_.before = [this](const QString& kind, const QStringList&) {
            if (kind != s("exchange"))
                return 0;
            if (killAfter == Step::beforeSwap)
                die();
            return canSwap ? 0 : EINVAL;
        };
        calls_.after = [this](const QString& kind, const QStringList& paths, int) {
            if (kind == s("exchange") && killAfter == Step::swap)
                die();
            if (kind != s("renameNoReplace"))
                return;
            const Step step
                = !paths[1].contains(s("_backup_")) ? Step::convertedIn : Step::originalAside;
            if (step == killAfter)
                die();
        };
    }

private:
    testsupport::RecordingFileSystemCalls calls_;
};

QStringList hiddenFiles(const QString& folder)
{
    return QDir(folder)
        .entryList(QDir::Files | QDir::Hidden | QDir::System)
        .filter(QRegularExpression(s("^\\.")));
}

QStringList journalFiles(const QString& folder)
{
    return QDir(folder).entryList({ s("*.journal") }, QDir::Files);
}

// Runs `work` in a child process that is to die by SIGKILL; false if it
// ended any other way.
template <typename Work> bool killedInChild(Work work)
{
    std::fflush(stdout);
    const pid_t child = ::fork();
    if (child < 0)
        return false;
    if (child == 0) {
        work();
        ::_exit(3); // the kill did not happen
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child)
        return false;
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

class InterruptedReplacementTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        input_ = dir_.file(s("Café take.mov"));
        converted_ = FileNames::temporaryPath(input_, s("mov"));
        journalFolder_ = dir_.file(s("config/in-flight"));
        writeFile(input_, original_);
        writeFile(converted_, result_);
    }

    testsupport::TempDir dir_;
    QString input_;
    QString converted_;
    QString journalFolder_;
    const QByteArray original_ = QByteArray("original source ").repeated(1000);
    const QByteArray result_ = QByteArray("converted output").repeated(700);
};

} // namespace

TEST_F(InterruptedReplacementTest, AKillAtAnyStepIsSettledAtTheNextLaunch)
{
    using Step = KillingFileSystem::Step;
    struct Case {
        const char* what;
        bool canSwap;
        Step killAfter;
        bool sourceNameEmptyAfterKill;
        bool convertedInPlace; // else the original is back
        const char* consoleLine; // what the next launch says
    };
    const Case cases[] = {
        // Where the names cannot swap in one step, two renames: the kill
        // between them leaves the original only in its hidden backup.
        { "between the two renames", false, Step::originalAside, true, false,
            "↩️ Restored original file after an interrupted replacement: " },
        { "after the second rename", false, Step::convertedIn, false, true,
            "🗑️ Removed the original of an interrupted replacement, the converted file took "
            "its place: Café take.mov" },
        { "before the swap", true, Step::beforeSwap, false, false,
            "🗑️ Removed the converted copy of an interrupted replacement, the original "
            "stays: Café take.mov" },
        { "right after the swap", true, Step::swap, false, true,
            "🗑️ Removed the original of an interrupted replacement, the converted file took "
            "its place: Café take.mov" },
    };
    // The console says which file stays, also when the two are of one size.
    for (const bool sameSize : { false, true })
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            SCOPED_TRACE(sameSize ? "of one size" : "of two sizes");
            QDir(dir_.path()).removeRecursively();
            QDir().mkpath(dir_.path());
            SetUp();
            const QByteArray result
                = sameSize ? QByteArray("converted output").repeated(1000) : result_;
            writeFile(converted_, result);
            // An original recorded an hour before its conversion.
            const QDateTime hourAgo = QDateTime::currentDateTime().addSecs(-3600);
            QFile original(input_);
            ASSERT_TRUE(original.open(QIODevice::ReadWrite));
            ASSERT_TRUE(original.setFileTime(hourAgo, QFileDevice::FileModificationTime));
            original.close();

            ASSERT_TRUE(killedInChild([&] {
                RecoveryJournal journal(journalFolder_);
                KillingFileSystem files;
                files.canSwap = c.canSwap;
                files.killAfter = c.killAfter;
                try {
                    OriginalReplacement::replaceOriginalFile(input_, converted_, journal);
                } catch (...) {
                }
            }));
            EXPECT_EQ(QFile::exists(input_), !c.sourceNameEmptyAfterKill);
            EXPECT_FALSE(hiddenFiles(dir_.path()).isEmpty());
            ASSERT_EQ(journalFiles(journalFolder_).size(), 1);

            // The next launch.
            Console::Capture console;
            RecoveryJournal next(journalFolder_);
            OriginalReplacement::recoverInterrupted(next);

            EXPECT_EQ(readFile(input_), c.convertedInPlace ? result : original_);
            EXPECT_TRUE(hiddenFiles(dir_.path()).isEmpty())
                << hiddenFiles(dir_.path()).join(s(", ")).toStdString();
            EXPECT_TRUE(journalFiles(journalFolder_).isEmpty());
            ASSERT_EQ(console.lines().size(), 1) << console.lines().join(s("\n")).toStdString();
            EXPECT_TRUE(console.lines().first().startsWith(s(c.consoleLine)))
                << console.lines().first().toStdString();
            if (c.sourceNameEmptyAfterKill) {
                EXPECT_EQ(console.lines().first(), s(c.consoleLine) + input_);
            }
        }
}

// A name may hold any byte but "/" and NUL: the journal's lines and its
// name rules keep each of these the program's own, so a kill between the
// two renames is settled like any other.
TEST_F(InterruptedReplacementTest, AwkwardNamesAreSettledAfterAKillBetweenTheRenames)
{
    QFile::remove(input_);
    QFile::remove(converted_);
    const QString names[] = {
        s("we\nird.wav"),
        s("\nstarts with a newline.wav"),
        s("ends with a newline.wav\n"),
        s("tab\there.wav"),
        s("carriage\rreturn.wav"),
        s("\x01\x1f\x7f controls.wav"),
        s("-leading dash.wav"),
        s("back\\slash \"quoted\" {\"add\":\"9\"}.wav"),
        s(".hidden.wav"),
        // On a drive that ignores case, the WAV output of this file is itself.
        s("TAKE.WAV"),
        // The longest whose hidden converting name still fits in 255 bytes.
        QString(115, QChar(0xE9)) + s(".wav"),
    };
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        const QString input = dir_.file(name);
        // The output of a conversion in place is its input: the source's
        // extension, as the program writes it.
        const QString converted
            = FileNames::temporaryPath(input, FileNames::pathExtension(name).toLower());
        writeFile(input, original_);
        writeFile(converted, result_);

        // As a conversion in place records it: its output as a temporary of
        // the input, then the replacement; killed between the two renames.
        ASSERT_TRUE(killedInChild([&] {
            RecoveryJournal journal(journalFolder_);
            KillingFileSystem files;
            files.canSwap = false;
            files.killAfter = KillingFileSystem::Step::originalAside;
            journal.addTemporary(converted, input);
            try {
                OriginalReplacement::replaceOriginalFile(input, converted, journal);
            } catch (...) {
            }
        }));
        ASSERT_FALSE(QFile::exists(input));
        ASSERT_EQ(hiddenFiles(dir_.path()).size(), 2);

        Console::Capture console;
        RecoveryJournal next(journalFolder_);
        OriginalReplacement::recoverInterrupted(next);

        EXPECT_EQ(console.lines(),
            QStringList {
                s("↩️ Restored original file after an interrupted replacement: ") + input });
        EXPECT_EQ(readFile(input), original_);
        QStringList leftovers = hiddenFiles(dir_.path());
        leftovers.removeAll(name); // ".hidden.wav" is one itself
        EXPECT_TRUE(leftovers.isEmpty()) << leftovers.join(s(", ")).toStdString();
        EXPECT_TRUE(journalFiles(journalFolder_).isEmpty());
        QFile::remove(input);
        for (const QString& left : leftovers)
            QFile::remove(dir_.file(left));
    }
}

TEST_F(InterruptedReplacementTest, AKilledRunsTemporariesAreRemovedAtTheNextLaunch)
{
    QFile::remove(converted_);
    const QString output = dir_.file(s("clip.m4a"));
    ASSERT_TRUE(killedInChild([&] {
        RecoveryJournal::shared().setFolder(journalFolder_);
        // The in-place conversion's hidden output, written and complete...
        FileOptions options;
        options.overwriteExisting = true;
        const OutputPlacement placement = OutputPlacement::plan(
            input_, input_, OutputFormat::audio(AudioFormat::m4a), options, { input_ }, {});
        writeFile(placement.writePath(), result_);
        // ...and another output being written.
        platform::media::OutputFile file(output);
        writeFile(file.temporaryPath(), QByteArray(100000, 'x'));
        die();
    }));
    const QStringList left = hiddenFiles(dir_.path());
    ASSERT_EQ(left.size(), 2) << left.join(s(", ")).toStdString();
    EXPECT_EQ(left.filter(s(".part")).size(), 1);
    EXPECT_EQ(left.filter(s("_converting_")).size(), 1);

    Console::Capture console;
    RecoveryJournal next(journalFolder_);
    OriginalReplacement::recoverInterrupted(next);

    EXPECT_TRUE(hiddenFiles(dir_.path()).isEmpty())
        << hiddenFiles(dir_.path()).join(s(", ")).toStdString();
    EXPECT_EQ(readFile(input_), original_);
    EXPECT_FALSE(QFile::exists(output));
    EXPECT_TRUE(journalFiles(journalFolder_).isEmpty());
    ASSERT_EQ(console.lines().size(), 2) << console.lines().join(s("\n")).toStdString();
    for (const QString& name : left)
        EXPECT_TRUE(console.lines().contains(
            s("🗑️ Removed temporary file of an interrupted conversion: ") + dir_.file(name)))
            << name.toStdString();
}

TEST_F(InterruptedReplacementTest, OnlyTheJournalsOfProcessesThatAreGoneAreSettled)
{
    const QString temporary = dir_.file(s(".clip.m4a.AbCdEf.part"));
    writeFile(temporary, "being written");
    const QString unmounted = s("/nonexistent-drive-%1/.clip.m4a.AbCdEf.part").arg(::getpid());

    // A running program's journal is locked: another launch leaves it alone.
    auto running = std::make_unique<RecoveryJournal>(journalFolder_);
    const RecoveryJournal::Entry entry = running->addTemporary(temporary, dir_.file(s("clip.m4a")));
    ASSERT_NE(entry, 0u);
    {
        RecoveryJournal other(journalFolder_);
        OriginalReplacement::recoverInterrupted(other);
    }
    EXPECT_TRUE(QFile::exists(temporary));

    // Work that ended clears its entry; with nothing in flight the file goes.
    running->clear(entry);
    running->clear(entry);
    EXPECT_TRUE(journalFiles(journalFolder_).isEmpty());

    // What sits on a drive that is not there waits for a launch that sees it.
    running->addTemporary(unmounted, s("/nonexistent-drive-%1/clip.m4a").arg(::getpid()));
    running.reset(); // a program that ends with work in flight
    ASSERT_EQ(journalFiles(journalFolder_).size(), 1);
    {
        RecoveryJournal next(journalFolder_);
        OriginalReplacement::recoverInterrupted(next);
        ASSERT_EQ(journalFiles(journalFolder_).size(), 1); // now next's own
    }
    RecoveryJournal later(journalFolder_);
    OriginalReplacement::recoverInterrupted(later);
    ASSERT_EQ(journalFiles(journalFolder_).size(), 1);
}

// A temporary that cannot be removed when its work fails (its folder made
// read-only meanwhile) stays in the journal, and a later launch removes it.
TEST_F(InterruptedReplacementTest, ATemporaryThatCannotBeRemovedStaysInTheJournal)
{
    QFile::remove(converted_);
    const QString output = dir_.file(s("p2.m4a"));
    ASSERT_TRUE(killedInChild([&] {
        RecoveryJournal::shared().setFolder(journalFolder_);
        FileOptions options;
        options.overwriteExisting = true;
        const OutputPlacement placement = OutputPlacement::plan(
            input_, input_, OutputFormat::audio(AudioFormat::m4a), options, { input_ }, {});
        writeFile(placement.writePath(), result_);
        platform::media::OutputFile file(output);
        writeFile(file.temporaryPath(), QByteArray(100000, 'x'));
        {
            testsupport::RecordingFileSystemCalls calls;
            calls.failing[s("unlink")] = EPERM;
            file.discard(); // the writer failed
            placement.discard(); // and so did the conversion
        }
        die(); // ended later, however it ends
    }));
    const QStringList left = hiddenFiles(dir_.path());
    ASSERT_EQ(left.size(), 2) << left.join(s(", ")).toStdString();
    ASSERT_EQ(journalFiles(journalFolder_).size(), 1);

    Console::Capture console;
    RecoveryJournal next(journalFolder_);
    OriginalReplacement::recoverInterrupted(next);

    EXPECT_TRUE(hiddenFiles(dir_.path()).isEmpty())
        << hiddenFiles(dir_.path()).join(s(", ")).toStdString();
    EXPECT_EQ(readFile(input_), original_);
    EXPECT_TRUE(journalFiles(journalFolder_).isEmpty());
    for (const QString& name : left)
        EXPECT_TRUE(console.lines().contains(
            s("🗑️ Removed temporary file of an interrupted conversion: ") + dir_.file(name)))
            << name.toStdString();
}
