// A conversion killed at any step (SIGKILL, a crash, a power cut) leaves
// what the recovery journal names, and the next launch settles it: the
// source's name holds a whole file again and no hidden file stays behind.

#include "Quorvane/core/FileNames.h"
#include "Quorvane/core/OriginalFileReplacement.h"
#include "Quorvane/core/OutputPlacement.h"

#include "platform/foundation/Console.h"
#include "platform/foundation/RecoveryJournal.h"
#include "platform/foundation/VolumeIdentity.h"
#include "platform/media/OutputFile.h"
#include "support/FileContents.h"
#include "support/RecordingFileSystemCalls.h"
#include "support/TempDir.h"
#include "support/Utf8String.h"

#include <QDir>
#include <QFile>
#include <QProcess>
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
// of a replacement (or just before the swap), on a drive of a chosen kind:
// with the swap in one step, or without it, renaming without replacing, or
// through a hard link and the old name's removal (a FUSE drive such as
// bindfs), or with neither (exFAT through FUSE: a look and a rename).
// Installed while it lives.
class KillingFileSystem
{
public:
    enum class Step {
        none,
        beforeSwap,
        swap,
        originalLinked, // the original's backup name linked, its own name not yet dropped
        originalAside, // the original under its backup's name only
        convertedLinked, // the converted file linked to the source's name, its hidden name still there
        convertedIn, // the converted file under the source's name only
    };
    enum class Drive { swaps, renamesNoReplace, links, renamesOnly };
    Step killAfter = Step::none;
    Drive drive = Drive::swaps;

    KillingFileSystem()
    {
        calls_.before = [this](const QString& kind, const QStringList&) {
            if (kind == s("exchange")) {
                if (killAfter == Step::beforeSwap)
                    die();
                return drive == Drive::swaps ? 0 : EINVAL;
            }
            if (kind == s("renameNoReplace") && drive != Drive::swaps
                && drive != Drive::renamesNoReplace)
                return EINVAL;
            if (kind == s("link") && drive != Drive::links)
                return EPERM;
            return 0;
        };
        calls_.after = [this](const QString& kind, const QStringList& paths, int result) {
            if (result != 0)
                return;
            Step step = Step::none;
            if (kind == s("exchange"))
                step = Step::swap;
            else if (kind == s("renameNoReplace") || kind == s("rename"))
                step = paths[1].contains(s("_backup_")) ? Step::originalAside : Step::convertedIn;
            else if (kind == s("link"))
                step = paths[1].contains(s("_backup_")) ? Step::originalLinked
                                                        : Step::convertedLinked;
            else if (kind == s("unlink") && drive == Drive::links && !paths[0].contains(s("_backup_")))
                step = paths[0].contains(s("_converting_")) ? Step::convertedIn
                                                            : Step::originalAside;
            if (step != Step::none && step == killAfter)
                die();
        };
    }

private:
    testsupport::RecordingFileSystemCalls calls_;
};

// Each step a kill can come after, on the drive that takes it, and what
// the next launch then makes of it.
struct KillPoint {
    const char* what;
    KillingFileSystem::Drive drive;
    KillingFileSystem::Step step;
    bool sourceNameEmpty; // right after the kill
    bool convertedInPlace; // after the launch; else the original is back
    const char* consoleLine; // the start of what the launch says
};

std::vector<KillPoint> killPoints()
{
    using Step = KillingFileSystem::Step;
    using Drive = KillingFileSystem::Drive;
    const char* stays = "🗑️ Removed the converted copy of an interrupted replacement, the original stays: ";
    const char* tookPlace = "🗑️ Removed the original of an interrupted replacement, the converted file took its place: ";
    const char* restored = "↩️ Restored original file after an interrupted replacement: ";
    return {
        { "before the swap", Drive::swaps, Step::beforeSwap, false, false, stays },
        { "right after the swap", Drive::swaps, Step::swap, false, true, tookPlace },
        { "between the two renames", Drive::renamesNoReplace, Step::originalAside, true, false,
            restored },
        { "after the second rename", Drive::renamesNoReplace, Step::convertedIn, false, true,
            tookPlace },
        { "between the link to the backup and the original's unlink", Drive::links,
            Step::originalLinked, false, false, stays },
        { "between the two moves through links", Drive::links, Step::originalAside, true, false,
            restored },
        { "between the link to the source's name and the converted file's unlink",
            Drive::links, Step::convertedLinked, false, true, tookPlace },
        { "after the second move through links", Drive::links, Step::convertedIn, false, true,
            tookPlace },
        { "between the two looked-at renames", Drive::renamesOnly, Step::originalAside, true,
            false, restored },
        { "after the second looked-at rename", Drive::renamesOnly, Step::convertedIn, false, true,
            tookPlace },
    };
}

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

    // Replaces `source` by `converted` in a child process on the drive of
    // `c`, killed after its step; false if the child ended any other way.
    bool replacementKilledAt(const KillPoint& c, const QString& source, const QString& converted)
    {
        return killedInChild([&] {
            RecoveryJournal journal(journalFolder_);
            KillingFileSystem files;
            files.drive = c.drive;
            files.killAfter = c.step;
            try {
                OriginalReplacement::replaceOriginalFile(source, converted, journal);
            } catch (...) {
            }
        });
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
    // The console says which file stays, told by the files themselves: also
    // when the two are of one size, when the original's date is ahead of
    // the clock (a camera's wrong clock, FAT's local time), and when a file
    // is touched after the kill.
    enum class Dates { originalOlder, originalInTheFuture, touchedAfterTheKill };
    const auto setModified = [](const QString& path, const QDateTime& when) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(when, QFileDevice::FileModificationTime));
    };
    for (const bool sameSize : { false, true })
        for (const Dates dates :
            { Dates::originalOlder, Dates::originalInTheFuture, Dates::touchedAfterTheKill })
            for (const KillPoint& c : killPoints()) {
                SCOPED_TRACE(c.what);
                SCOPED_TRACE(sameSize ? "of one size" : "of two sizes");
                SCOPED_TRACE(int(dates));
                QDir(dir_.path()).removeRecursively();
                QDir().mkpath(dir_.path());
                SetUp();
                const QByteArray result
                    = sameSize ? QByteArray("converted output").repeated(1000) : result_;
                writeFile(converted_, result);
                const QDateTime now = QDateTime::currentDateTime();
                setModified(input_,
                    dates == Dates::originalInTheFuture ? now.addDays(400) : now.addSecs(-3600));

                ASSERT_TRUE(replacementKilledAt(c, input_, converted_));
                EXPECT_EQ(QFile::exists(input_), !c.sourceNameEmpty);
                EXPECT_FALSE(hiddenFiles(dir_.path()).isEmpty());
                ASSERT_EQ(journalFiles(journalFolder_).size(), 1);
                if (dates == Dates::touchedAfterTheKill && !c.sourceNameEmpty)
                    setModified(input_, now.addSecs(60));

                // The next launch.
                Console::Capture console;
                RecoveryJournal next(journalFolder_);
                OriginalReplacement::recoverInterrupted(next);

                EXPECT_EQ(readFile(input_), c.convertedInPlace ? result : original_);
                EXPECT_TRUE(hiddenFiles(dir_.path()).isEmpty())
                    << hiddenFiles(dir_.path()).join(s(", ")).toStdString();
                EXPECT_TRUE(journalFiles(journalFolder_).isEmpty());
                ASSERT_EQ(console.lines().size(), 1)
                    << console.lines().join(s("\n")).toStdString();
                EXPECT_EQ(console.lines().first(),
                    s(c.consoleLine) + (c.sourceNameEmpty ? input_ : s("Café take.mov")));
            }
}

// An in-place conversion reached through a link whose name carries the
// output format's extension (take.aif, and out/take.aiff leading to it,
// converted to AIFF): its converted file is ".take_converting_XXXXXXXX.aiff"
// beside take.aif. Killed at any step, on any kind of drive, the next launch
// leaves a whole take.aif and nothing hidden.
TEST_F(InterruptedReplacementTest, AReplacementThroughALinkIsSettledAfterAKillAtAnyStep)
{
    const QString in = dir_.file(s("in"));
    const QString out = dir_.file(s("out"));
    const QString take = in + s("/take.aif");
    const QString link = out + s("/take.aiff");
    for (const KillPoint& c : killPoints()) {
        SCOPED_TRACE(c.what);
        QDir(in).removeRecursively();
        QDir(out).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(in));
        ASSERT_TRUE(QDir().mkpath(out));
        writeFile(take, original_);
        ASSERT_TRUE(QFile::link(take, link));

        ASSERT_TRUE(killedInChild([&] {
            RecoveryJournal::shared().setFolder(journalFolder_);
            FileOptions options;
            options.overwriteExisting = true;
            const OutputPlacement placement = OutputPlacement::plan(
                take, link, OutputFormat::audio(AudioFormat::aiff), options, { take }, {});
            writeFile(placement.writePath(), result_);
            KillingFileSystem files;
            files.drive = c.drive;
            files.killAfter = c.step;
            try {
                placement.complete();
            } catch (...) {
            }
        }));
        EXPECT_EQ(QFile::exists(take), !c.sourceNameEmpty);
        const QStringList left = hiddenFiles(in);
        ASSERT_FALSE(left.isEmpty());
        for (const QString& name : left.filter(s("_converting_")))
            EXPECT_TRUE(name.endsWith(s(".aiff"))) << name.toStdString();

        Console::Capture console;
        RecoveryJournal next(journalFolder_);
        OriginalReplacement::recoverInterrupted(next);

        EXPECT_EQ(readFile(take), c.convertedInPlace ? result_ : original_);
        EXPECT_EQ(QFileInfo(link).symLinkTarget(), take);
        EXPECT_TRUE(hiddenFiles(in).isEmpty()) << hiddenFiles(in).join(s(", ")).toStdString();
        EXPECT_TRUE(journalFiles(journalFolder_).isEmpty());
        EXPECT_EQ(console.lines(),
            QStringList { s(c.consoleLine) + (c.sourceNameEmpty ? take : s("take.aif")) });
    }
}

namespace
{

// The one drive every folder is on, by its identity: a folder copied back
// in place of the one a replacement was recorded in is taken for it.
class OneDrive final : public platform::foundation::VolumeIdentities
{
public:
    QString of(const QString&) override { return QStringLiteral("uuid:1111-AAAA"); }

private:
    platform::foundation::ScopedVolumeIdentities scope_ { *this };
};

} // namespace

// The folder copied back after the kill (cp -r, a restore from a backup
// copy): every file is a copy, with a number of its own (or the number the
// file it copies freed) and the copy's date, and a hard link's two names are
// two files of one content. What the two files' contents were as the
// replacement began tells the original from the converted file, also of one
// size.
TEST_F(InterruptedReplacementTest, AFolderCopiedBackAfterTheKillIsToldTruly)
{
    OneDrive drive;
    const QString media = dir_.file(s("media"));
    const QString source = media + s("/a b.wav");
    const QString converted = FileNames::temporaryPath(source, s("wav"));
    for (const bool sameSize : { false, true })
        for (const KillPoint& c : killPoints()) {
            SCOPED_TRACE(c.what);
            SCOPED_TRACE(sameSize ? "of one size" : "of two sizes");
            const QByteArray result
                = sameSize ? QByteArray("converted output").repeated(1000) : result_;
            QDir(media).removeRecursively();
            ASSERT_TRUE(QDir().mkpath(media));
            writeFile(source, original_);
            writeFile(converted, result);
            ASSERT_TRUE(replacementKilledAt(c, source, converted));

            // cp -r media away, rm -r media, cp -r away media: the copies may
            // be given the numbers the files they copy freed.
            const QString away = dir_.file(s("away"));
            ASSERT_EQ(QProcess::execute(s("cp"), { s("-r"), media, away }), 0);
            ASSERT_TRUE(QDir(media).removeRecursively());
            ASSERT_EQ(QProcess::execute(s("cp"), { s("-r"), away, media }), 0);
            ASSERT_TRUE(QDir(away).removeRecursively());

            Console::Capture console;
            RecoveryJournal next(journalFolder_);
            OriginalReplacement::recoverInterrupted(next);

            EXPECT_EQ(console.lines(),
                QStringList { s(c.consoleLine) + (c.sourceNameEmpty ? source : s("a b.wav")) });
            EXPECT_EQ(readFile(source), c.convertedInPlace ? result : original_);
            EXPECT_TRUE(hiddenFiles(media).isEmpty())
                << hiddenFiles(media).join(s(", ")).toStdString();
            EXPECT_TRUE(journalFiles(journalFolder_).isEmpty());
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
        // The converted file carries its output's extension, as the program
        // writes it.
        const QString converted = FileNames::temporaryPath(input, s("wav"));
        writeFile(input, original_);
        writeFile(converted, result_);

        // As a conversion in place records it: its output as a temporary of
        // the input, then the replacement; killed between the two renames.
        ASSERT_TRUE(killedInChild([&] {
            RecoveryJournal journal(journalFolder_);
            KillingFileSystem files;
            files.drive = KillingFileSystem::Drive::renamesNoReplace;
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
