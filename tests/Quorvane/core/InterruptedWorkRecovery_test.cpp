// What the next launch does with the journal of a process that is gone:
// only what this program records is acted on, and nothing it cannot settle
// now is forgotten.

#include "Quorvane/core/OriginalFileReplacement.h"

#include "platform/foundation/Console.h"
#include "platform/foundation/RecoveryJournal.h"
#include "platform/foundation/VolumeIdentity.h"
#include "support/FileContents.h"
#include "support/RecordingFileSystemCalls.h"
#include "support/TempDir.h"
#include "support/Utf8String.h"

#include <QDir>
#include <QFile>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

using platform::foundation::Console;
using platform::foundation::JournaledReplacement;
using platform::foundation::RecoveryJournal;

using testsupport::readFile;
using testsupport::writeFile;

namespace
{

using testsupport::s;

class RecoveryJournalTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        files_ = dir_.file(s("media"));
        journals_ = dir_.file(s("config/in-flight"));
        ASSERT_TRUE(QDir().mkpath(files_));
        ASSERT_TRUE(QDir().mkpath(journals_));
    }

    QString file(const char* name) const { return files_ + QLatin1Char('/') + s(name); }

    // Killed between the two renames; then the drive is away for two
    // launches and back for a third. `driveThere` plays its identity.
    void driveNotThereWaits(const std::function<void(bool there)>& driveThere);

    // A journal left by a process that is gone.
    void leaveJournal(const QString& name, const QByteArray& lines)
    {
        writeFile(journals_ + QLatin1Char('/') + name, lines);
    }

    QStringList journalFiles() const
    {
        return QDir(journals_).entryList(QDir::Files | QDir::System | QDir::Hidden);
    }

    // A launch: settles, then ends as the program would (keeping what waits).
    QStringList launch(std::chrono::milliseconds lookTimeout = {})
    {
        Console::Capture console;
        RecoveryJournal journal(journals_);
        if (lookTimeout.count() > 0)
            journal.setLookTimeout(lookTimeout);
        Quorvane::OriginalReplacement::recoverInterrupted(journal);
        return console.lines();
    }

    // The entries the journals in the folder hold, as their lines.
    QList<QByteArray> journalEntries() const
    {
        QList<QByteArray> entries;
        for (const QString& name : journalFiles())
            for (const QByteArray& line : readFile(journals_ + QLatin1Char('/') + name).split('\n'))
                if (line.contains("\"add\""))
                    entries << line;
        return entries;
    }

    testsupport::TempDir dir_;
    QString files_;
    QString journals_;
};

// Drives swapped under one folder: whatever the folder, the identity of the
// drive that is in now. Two FAT sticks in turn in one port have one device
// number and one root inode: only this tells them apart.
class SwappedDrives final : public platform::foundation::VolumeIdentities
{
public:
    QString in = QStringLiteral("uuid:1111-AAAA");
    QString of(const QString&) override { return in; }

private:
    platform::foundation::ScopedVolumeIdentities scope_ { *this };
};

// A system that knows no drive's identity (no udev, a FUSE drive): only
// device numbers and inodes tell folders apart.
class UnknownDrives final : public platform::foundation::VolumeIdentities
{
public:
    QString of(const QString&) override { return {}; }

private:
    platform::foundation::ScopedVolumeIdentities scope_ { *this };
};

} // namespace

TEST_F(RecoveryJournalTest, LinesThisProgramDidNotWriteTouchNoFile)
{
    const QString thesis = file("thesis.txt");
    const QString take = file("take.wav");
    const QString converted = file(".take_converting_0123ABCD.wav");
    const QString stray = file(".x_converting_0123ABCD.wav");
    const QString victim = file(".victim_converting_0123ABCD.wav");
    const QString folder = file(".d_converting_0123ABCD.wav");
    struct Case {
        const char* what;
        QString line;
        const char* console; // the start of the one line said
    };
    const QString ignored = s("⚠️ Ignored a journal entry this program did not write: ");
    const Case cases[] = {
        { "a file without a hidden name as a temporary",
            s(R"({"temporary":"%1","add":"1"})").arg(thesis), "⚠️ Ignored" },
        { "a relative name", s(R"({"temporary":".x_converting_0123ABCD.wav","add":"1"})"),
            "⚠️ Ignored" },
        { "a name through \"..\"",
            s(R"({"temporary":"%1/sub/../.victim_converting_0123ABCD.wav","add":"1"})").arg(files_),
            "⚠️ Ignored" },
        { "a backup that is the source",
            s(R"({"source":"%1","converted":"%2","backup":"%1","sourceSize":1,"convertedSize":1,"add":"1"})")
                .arg(take, converted),
            "⚠️ Ignored" },
        { "any file as the backup of a missing source",
            s(R"({"source":"%1","converted":"%2","backup":"%3","add":"1"})")
                .arg(file("gone.wav"), converted, thesis),
            "⚠️ Ignored" },
        { "a backup in another folder",
            s(R"({"source":"%1","converted":"%2","backup":"%3/.take_backup_0123ABCD.wav","add":"1"})")
                .arg(take, converted, dir_.path()),
            "⚠️ Ignored" },
        { "no paths", s(R"({"add":"1"})"), "⚠️ Ignored" },
        { "a folder", s(R"({"temporary":"%1","add":"1"})").arg(folder),
            "⚠️ Dropped a journal entry that names something other than a file: " },
    };
    const QString previous = QDir::currentPath();
    QDir::setCurrent(files_); // where a relative name would land
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(thesis, "three years of work");
        writeFile(take, "the user's recording");
        writeFile(converted, "converted");
        writeFile(stray, "a file of the user's");
        writeFile(victim, "another");
        ASSERT_TRUE(QDir().mkpath(folder));
        leaveJournal(s("1234-0000abcd.journal"), c.line.toUtf8() + '\n');

        const QStringList lines = launch();

        EXPECT_EQ(readFile(thesis), QByteArray("three years of work"));
        EXPECT_EQ(readFile(take), QByteArray("the user's recording"));
        EXPECT_EQ(readFile(converted), QByteArray("converted"));
        EXPECT_EQ(readFile(stray), QByteArray("a file of the user's"));
        EXPECT_EQ(readFile(victim), QByteArray("another"));
        EXPECT_TRUE(QFileInfo(folder).isDir());
        ASSERT_EQ(lines.size(), 1) << lines.join(s("\n")).toStdString();
        EXPECT_TRUE(lines.first().startsWith(s(c.console))) << lines.first().toStdString();
        // Dropped, not carried to every later launch.
        EXPECT_TRUE(journalFiles().isEmpty()) << journalFiles().join(s(", ")).toStdString();
        EXPECT_TRUE(launch().isEmpty());
    }
    QDir::setCurrent(previous);
}

TEST_F(RecoveryJournalTest, AFifoInTheJournalFolderIsSkippedAndTheOthersAreSettled)
{
    const QString fifo = journals_ + s("/1111-00000000.journal");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString temporary = file(".clip.m4a.AbCdEf.part");
    writeFile(temporary, "half an output");
    leaveJournal(s("2222-00000000.journal"),
        s(R"({"temporary":"%1","add":"1"})").arg(temporary).toUtf8() + '\n');

    const QStringList lines = launch(); // returns: the FIFO is never opened for reading

    EXPECT_FALSE(QFile::exists(temporary));
    EXPECT_TRUE(lines.contains(
        s("🗑️ Removed temporary file of an interrupted conversion: ") + temporary))
        << lines.join(s("\n")).toStdString();
    EXPECT_EQ(journalFiles(), QStringList { s("1111-00000000.journal") });
}

// Journals are a few short lines: one over the cap (in all, or in one line)
// is not read, is left as it is, and does not hold up the one after it.
TEST_F(RecoveryJournalTest, AJournalOverTheCapIsSkippedAndTheNextOneSettled)
{
    const QString kept = file(".kept.m4a.AbCdEf.part");
    const QString removed = file(".clip.m4a.AbCdEf.part");
    const QByteArray keptLine = s(R"({"temporary":"%1","add":"1"})").arg(kept).toUtf8() + '\n';
    struct Case {
        const char* what;
        QByteArray content;
    };
    const Case cases[] = {
        { "over 1 MiB in short lines", keptLine + QByteArray(1024 * 1024, '\n') },
        { "one line over 64 KiB",
            keptLine + R"({"temporary":")" + QByteArray(64 * 1024, 'x') + R"(","add":"2"})"
                + '\n' },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(kept, "half an output");
        writeFile(removed, "half an output");
        leaveJournal(s("1111-00000000.journal"), c.content);
        leaveJournal(s("2222-00000000.journal"),
            s(R"({"temporary":"%1","add":"1"})").arg(removed).toUtf8() + '\n');

        const QStringList lines = launch();

        const QString big = journals_ + s("/1111-00000000.journal");
        EXPECT_EQ(lines,
            QStringList(
                { s("⚠️ Skipped %1: larger than a journal this program writes").arg(big),
                    s("🗑️ Removed temporary file of an interrupted conversion: ")
                        + removed }));
        EXPECT_EQ(readFile(big), c.content);
        EXPECT_TRUE(QFile::exists(kept));
        EXPECT_FALSE(QFile::exists(removed));
        EXPECT_EQ(journalFiles(), QStringList { s("1111-00000000.journal") });
        QFile::remove(big);
    }
}

// A drive mounted at a fixed folder that is not mounted at launch: the folder
// is there, empty, on another device. The replacement waits for the drive,
// whether the system knows drives' identities (the folder then shows the
// identity of the drive it is on) or only device numbers.
TEST_F(RecoveryJournalTest, AReplacementWhoseDriveIsNotThereWaitsForIt)
{
    for (const bool identitiesKnown : { false, true }) {
        SCOPED_TRACE(identitiesKnown ? "identities known" : "no identity known");
        std::optional<SwappedDrives> swapped;
        std::optional<UnknownDrives> unknown;
        if (identitiesKnown)
            swapped.emplace();
        else
            unknown.emplace();
        driveNotThereWaits([&](bool there) {
            if (swapped)
                swapped->in = there ? s("uuid:1111-AAAA") : s("uuid:0000-ROOT");
        });
    }
}

void RecoveryJournalTest::driveNotThereWaits(const std::function<void(bool there)>& driveThere)
{
    const QString take = file("take.wav");
    const QString backup = file(".take_backup_0123ABCD.wav");
    const QString converted = file(".take_converting_89ABCDEF.wav");
    const QString away = dir_.file(s("media-away"));
    struct Case {
        const char* what;
        std::function<void()> driveGone;
        std::function<void()> driveBack;
    };
    std::unique_ptr<testsupport::RecordingFileSystemCalls> otherDevice;
    const Case cases[] = {
        { "its folder on another device",
            [&] {
                otherDevice = std::make_unique<testsupport::RecordingFileSystemCalls>();
                otherDevice->otherDevice = QStringList { files_ };
                driveThere(false);
            },
            [&] {
                otherDevice.reset();
                driveThere(true);
            } },
        { "an empty folder in its place",
            [&] {
                ASSERT_TRUE(QDir().rename(files_, away));
                ASSERT_TRUE(QDir().mkpath(files_));
                driveThere(false);
            },
            [&] {
                ASSERT_TRUE(QDir().rmdir(files_));
                ASSERT_TRUE(QDir().rename(away, files_));
                driveThere(true);
            } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Killed between the two renames: the original is only in its backup.
        writeFile(converted, "converted");
        {
            RecoveryJournal killed(journals_);
            ASSERT_NE(killed.addReplacement({ take, converted, backup }), 0u);
        } // ends with the entry in flight
        writeFile(backup, "the user's recording");

        c.driveGone();
        for (int launchNumber = 0; launchNumber < 2; ++launchNumber) {
            const QStringList lines = launch();
            EXPECT_EQ(lines,
                QStringList { s("⏳ Kept the interrupted replacement of %1 for a later launch: its "
                                "folder is not there now")
                                  .arg(take) });
            ASSERT_EQ(journalFiles().size(), 1);
        }
        c.driveBack();
        EXPECT_EQ(readFile(backup), QByteArray("the user's recording"));

        const QStringList lines = launch();
        EXPECT_EQ(readFile(take), QByteArray("the user's recording"));
        EXPECT_FALSE(QFile::exists(backup));
        EXPECT_FALSE(QFile::exists(converted));
        EXPECT_TRUE(lines.contains(
            s("↩️ Restored original file after an interrupted replacement: ") + take))
            << lines.join(s("\n")).toStdString();
        EXPECT_TRUE(journalFiles().isEmpty());
        QFile::remove(take);
    }
}

// A journal written before folders were recorded cannot tell an absent
// drive from files that are gone: with none of the three names there, the
// entry waits rather than being forgotten.
TEST_F(RecoveryJournalTest, AReplacementWithAllItsFilesMissingIsKeptUntilTheyAreBack)
{
    const QString take = file("take.wav");
    const QString backup = file(".take_backup_0123ABCD.wav");
    const QString converted = file(".take_converting_89ABCDEF.wav");
    leaveJournal(s("1234-0000abcd.journal"),
        s(R"({"source":"%1","converted":"%2","backup":"%3","sourceSize":20,"convertedSize":9,"add":"1"})")
                .arg(take, converted, backup)
                .toUtf8()
            + '\n');

    for (int launchNumber = 0; launchNumber < 2; ++launchNumber) {
        EXPECT_EQ(launch(),
            QStringList { s("⏳ Kept the interrupted replacement of %1 for a later launch: none "
                            "of its files can be found")
                              .arg(take) });
        ASSERT_EQ(journalFiles().size(), 1);
    }

    writeFile(backup, "the user's recording");
    writeFile(converted, "converted");
    const QStringList lines = launch();
    EXPECT_EQ(readFile(take), QByteArray("the user's recording"));
    EXPECT_FALSE(QFile::exists(backup));
    EXPECT_FALSE(QFile::exists(converted));
    EXPECT_EQ(lines,
        QStringList {
            s("↩️ Restored original file after an interrupted replacement: ") + take });
    EXPECT_TRUE(journalFiles().isEmpty());
}

// Lines written to fool the settlement: a path with a NUL (the system call
// would stop there and act on the file named by what comes before), and
// temporaries that are not beside the file they name or not named for it.
// Whatever they say, no file of the user's is touched.
TEST_F(RecoveryJournalTest, HostileLinesTouchNoFile)
{
    const QString anywhere = dir_.file(s("anywhere"));
    ASSERT_TRUE(QDir().mkpath(anywhere));
    const QString gitconfig = file(".gitconfig");
    const QString bashrc = file(".bashrc");
    const QString take = file("take.wav");
    const QString takeBackup = file(".take_backup_0123ABCD.wav");
    const QString takeConverted = file(".take_converting_0123ABCD.wav");
    const QString notesPart = anywhere + s("/.notes.Ab12Cd.part");
    const QString homePart = file(".notes.Ab12Cd.part");
    const QString homeConverting = file(".notes_converting_0123ABCD.wav");
    // Hidden files of other files, which a replacement line may name as its own.
    const QString otherConverting = file(".other_converting_0123ABCD.wav");
    const QString notesBackup = file(".notes_backup_0123ABCD.txt");
    const QString takeMp3Backup = file(".take_backup_0123ABCD.mp3"); // take.mp3's
    // Converted files of an extension no output has: the program never
    // writes them.
    const QString takeMp3Converting = file(".take_converting_0123ABCD.mp3");
    const QString goneMp3Converting = file(".gone_converting_0123ABCD.mp3");
    const QString goneBareConverting = file(".gone_converting_0123ABCD");
    // The backup name of a source that is missing, in another folder.
    const QString goneBackupElsewhere = anywhere + s("/.gone_backup_0123ABCD.wav");
    const std::map<QString, QByteArray> decoys {
        { otherConverting, "other's converted file" },
        { notesBackup, "the only copy of the notes" },
        { takeMp3Backup, "the only copy of take.mp3" },
        { takeMp3Converting, "take.mp3's converted file" },
        { goneMp3Converting, "gone.mp3's converted file" },
        { goneBareConverting, "gone's converted file" },
        { goneBackupElsewhere, "another folder's file" },
        { gitconfig, "[user] name = u" },
        { bashrc, "export PATH" },
        { take, "the user's recording" },
        { takeBackup, "a hidden file" },
        { takeConverted, "another hidden file" },
        { notesPart, "notes" },
        { homePart, "more notes" },
        { homeConverting, "a hidden file of notes" },
    };
    const QString gone = file("gone.wav");
    struct Case {
        const char* what;
        QString line;
    };
    const QString sizes = s(R"("sourceSize":%1,"convertedSize":1)").arg(decoys.at(take).size());
    const Case cases[] = {
        { "NUL in a temporary before the converting mark",
            s(R"({"temporary":"%1\u0000_converting_00000000","add":"1"})").arg(gitconfig) },
        { "NUL in a temporary before the part mark",
            s(R"({"temporary":"%1\u0000.abcdef.part","add":"1"})").arg(bashrc) },
        { "NUL in the owner of a temporary",
            s(R"({"temporary":"%1","owner":"%2\u0000","add":"1"})").arg(homePart, file("notes")) },
        { "NUL in the source of a replacement",
            s(R"({"source":"%1\u0000","converted":"%2","backup":"%3",%4,"add":"1"})")
                .arg(take, takeConverted, takeBackup, sizes) },
        { "NUL in the converted file of a replacement",
            s(R"({"source":"%1","converted":"%2\u0000_converting_0123ABCD.wav","backup":"%3","add":"1"})")
                .arg(gone, bashrc, file(".gone_backup_0123ABCD.wav")) },
        { "NUL in the backup of a replacement",
            s(R"({"source":"%1","converted":"%2","backup":"%3\u0000_backup_AAAAAAAA","add":"1"})")
                .arg(gone, file(".gone_converting_0123ABCD.wav"), bashrc) },
        { "a temporary in another folder than its file",
            s(R"({"temporary":"%1","owner":"%2","add":"1"})").arg(notesPart, file("notes")) },
        { "a part file not named for its file",
            s(R"({"temporary":"%1","owner":"%2","add":"1"})").arg(homePart, take) },
        { "a converting file not named for its file",
            s(R"({"temporary":"%1","owner":"%2","add":"1"})").arg(homeConverting, take) },
        { "a temporary that is its own file",
            s(R"({"temporary":"%1","owner":"%1","add":"1"})").arg(homePart) },
        // A replacement acts only on hidden files beside its source that
        // carry the source's name.
        { "another file's converted file for a missing source",
            s(R"({"source":"%1","converted":"%2","backup":"%3","add":"1"})")
                .arg(gone, otherConverting, file(".gone_backup_0123ABCD.wav")) },
        { "another file's backup for a missing source",
            s(R"({"source":"%1","converted":"%2","backup":"%3","add":"1"})")
                .arg(gone, file(".gone_converting_0123ABCD.wav"), notesBackup) },
        { "another file's backup beside a source that is there",
            s(R"({"source":"%1","converted":"%2","backup":"%3",%4,"add":"1"})")
                .arg(take, takeConverted, notesBackup, sizes) },
        { "another file's converted file beside a source that is there",
            s(R"({"source":"%1","converted":"%2","backup":"%3",%4,"add":"1"})")
                .arg(take, otherConverting, takeBackup, sizes) },
        { "the backup of a namesake with another extension",
            s(R"({"source":"%1","converted":"%2","backup":"%3",%4,"add":"1"})")
                .arg(take, takeConverted, takeMp3Backup, sizes) },
        { "the missing source's backup name in another folder",
            s(R"({"source":"%1","converted":"%2","backup":"%3","add":"1"})")
                .arg(gone, file(".gone_converting_0123ABCD.wav"), goneBackupElsewhere) },
        { "a converted file of another extension for a missing source",
            s(R"({"source":"%1","converted":"%2","backup":"%3","add":"1"})")
                .arg(gone, goneMp3Converting, file(".gone_backup_0123ABCD.wav")) },
        { "a converted file without extension for a missing source",
            s(R"({"source":"%1","converted":"%2","backup":"%3","add":"1"})")
                .arg(gone, goneBareConverting, file(".gone_backup_0123ABCD.wav")) },
        { "a converted file of another extension beside a source that is there",
            s(R"({"source":"%1","converted":"%2","backup":"%3",%4,"add":"1"})")
                .arg(take, takeMp3Converting, takeBackup, sizes) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& [path, content] : decoys)
            writeFile(path, content);
        leaveJournal(s("1234-0000abcd.journal"), c.line.toUtf8() + '\n');

        const QStringList lines = launch();

        QStringList touched;
        for (const auto& [path, content] : decoys)
            if (readFile(path) != content)
                touched << QFileInfo(path).fileName();
        QStringList appeared = QDir(files_).entryList(QDir::Files | QDir::Hidden);
        for (const auto& [path, content] : decoys)
            appeared.removeAll(QFileInfo(path).fileName());
        EXPECT_TRUE(touched.isEmpty()) << "touched: " << touched.join(s(", ")).toStdString();
        EXPECT_TRUE(appeared.isEmpty()) << "appeared: " << appeared.join(s(", ")).toStdString();
        ASSERT_EQ(lines.size(), 1) << lines.join(s("\n")).toStdString();
        EXPECT_TRUE(lines.first().startsWith(
            s("⚠️ Ignored a journal entry this program did not write: ")))
            << lines.first().toStdString();
        EXPECT_TRUE(journalFiles().isEmpty());
        for (const QString& name : appeared)
            QFile::remove(files_ + QLatin1Char('/') + name);
    }
}

// What this program writes is still settled: a temporary beside its file
// and named for it (a long name shortened as the writer shortens it), and
// one from a journal that did not record its file.
TEST_F(RecoveryJournalTest, TemporariesBesideTheirOwnFileAreRemoved)
{
    const QString longName = QString(240, QLatin1Char('n')) + s(".m4a");
    const QString shortened = QLatin1Char('.') + longName.left(255 - 13) + s(".Ab12Cd.part");
    struct Case {
        const char* what;
        QString temporary;
        QString owner; // none: an older journal's line
    };
    const Case cases[] = {
        { "a writer's part file", file(".clip.m4a.Ab12Cd.part"), file("clip.m4a") },
        { "a part file of a hidden output", file("..clip_converting_0123ABCD.m4a.Ab12Cd.part"),
            file(".clip_converting_0123ABCD.m4a") },
        { "the part file of a long name", files_ + QLatin1Char('/') + shortened,
            files_ + QLatin1Char('/') + longName },
        { "an in-place conversion's file", file(".take_converting_0123ABCD.m4a"),
            file("take.wav") },
        { "a line without its file", file(".notes.Ab12Cd.part"), QString() },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(c.temporary, "half an output");
        QString line = s(R"({"temporary":"%1","add":"1"})").arg(c.temporary);
        if (!c.owner.isEmpty())
            line = s(R"({"temporary":"%1","owner":"%2","add":"1"})").arg(c.temporary, c.owner);
        leaveJournal(s("1234-0000abcd.journal"), line.toUtf8() + '\n');

        EXPECT_EQ(launch(),
            QStringList {
                s("🗑️ Removed temporary file of an interrupted conversion: ") + c.temporary });
        EXPECT_FALSE(QFile::exists(c.temporary));
        EXPECT_TRUE(journalFiles().isEmpty());
    }
}

// Killed between the two renames on a drive without the swap in one step:
// the original is only in its backup. Another drive then sits at the folder
// (holding files of the same hidden names): nothing of it is touched and the
// entry waits, until the recorded drive is back and its original restored.
TEST_F(RecoveryJournalTest, AnotherDriveAtTheRecordedFolderIsNotTakenForIt)
{
    SwappedDrives drives;
    const QString song = file("song4.wav");
    const QString backup = file(".song4_backup_0123ABCD.wav");
    const QString converted = file(".song4_converting_89ABCDEF.wav");
    const QString stash = dir_.file(s("first-drive"));
    ASSERT_TRUE(QDir().mkpath(stash));
    writeFile(converted, "converted");
    {
        RecoveryJournal killed(journals_);
        ASSERT_NE(killed.addReplacement({ song, converted, backup }), 0u);
    }
    writeFile(backup, "the user's recording");

    // The first drive goes; another, with its own files, is mounted there.
    ASSERT_TRUE(QFile::rename(backup, stash + s("/backup")));
    ASSERT_TRUE(QFile::rename(converted, stash + s("/converted")));
    drives.in = s("uuid:2222-BBBB");
    writeFile(backup, "the other drive's file");
    writeFile(converted, "the other drive's other file");
    for (int launchNumber = 0; launchNumber < 2; ++launchNumber) {
        EXPECT_EQ(launch(),
            QStringList { s("⏳ Kept the interrupted replacement of %1 for a later launch: another "
                            "drive is at its folder now")
                              .arg(song) });
        ASSERT_EQ(journalFiles().size(), 1);
        EXPECT_FALSE(QFile::exists(song));
        EXPECT_EQ(readFile(backup), QByteArray("the other drive's file"));
        EXPECT_EQ(readFile(converted), QByteArray("the other drive's other file"));
    }

    // The first drive is back.
    ASSERT_TRUE(QFile::remove(backup));
    ASSERT_TRUE(QFile::remove(converted));
    ASSERT_TRUE(QFile::rename(stash + s("/backup"), backup));
    ASSERT_TRUE(QFile::rename(stash + s("/converted"), converted));
    drives.in = s("uuid:1111-AAAA");
    EXPECT_EQ(launch(),
        QStringList {
            s("↩️ Restored original file after an interrupted replacement: ") + song });
    EXPECT_EQ(readFile(song), QByteArray("the user's recording"));
    EXPECT_FALSE(QFile::exists(backup));
    EXPECT_FALSE(QFile::exists(converted));
    EXPECT_TRUE(journalFiles().isEmpty());

    // On its own drive, an entry whose files are all gone is forgotten, and
    // the console says so.
    {
        RecoveryJournal killed(journals_);
        ASSERT_NE(killed.addReplacement({ song, converted, backup }), 0u);
    }
    ASSERT_TRUE(QFile::remove(song));
    EXPECT_EQ(launch(),
        QStringList { s("⚠️ Dropped the interrupted replacement of %1: none of its files is "
                        "there any more")
                          .arg(song) });
    EXPECT_TRUE(journalFiles().isEmpty());
}

// A temporary recorded on one drive waits for it as well.
TEST_F(RecoveryJournalTest, ATemporaryOnAnotherDriveAtItsFolderWaits)
{
    SwappedDrives drives;
    const QString part = file(".clip.m4a.Ab12Cd.part");
    {
        RecoveryJournal killed(journals_);
        ASSERT_NE(killed.addTemporary(part, file("clip.m4a")), 0u);
    }
    drives.in = s("uuid:2222-BBBB");
    writeFile(part, "the other drive's file");
    EXPECT_EQ(launch(),
        QStringList { s("⏳ Kept the temporary file of an interrupted conversion %1 for a later "
                        "launch: another drive is at its folder now")
                          .arg(part) });
    EXPECT_EQ(readFile(part), QByteArray("the other drive's file"));
    drives.in = s("uuid:1111-AAAA");
    EXPECT_EQ(launch(),
        QStringList { s("🗑️ Removed temporary file of an interrupted conversion: ") + part });
    EXPECT_TRUE(journalFiles().isEmpty());
}

// The file under the source's name has changed since a replacement was
// killed (another file put there): its hidden files are kept, the
// temporary the conversion wrote included (after the swap in one step it
// holds the original). An entry of an older journal, with the two files'
// sizes but not their identities, tells the same by the size.
TEST_F(RecoveryJournalTest, HiddenFilesKeptByAReplacementAreNotRemovedAsTemporaries)
{
    using platform::foundation::FileSystem::identityOf;
    const QString clip = file("clip.wav");
    const QString converted = file(".clip_converting_89ABCDEF.wav");
    const QString backup = file(".clip_backup_0123ABCD.wav");
    struct Case {
        const char* what;
        bool backedUp; // the two renames through the backup, not the swap
        bool identities; // recorded, as this program records them; else sizes only
    };
    for (const Case& c :
        { Case { "killed just after the swap", false, true },
            Case { "killed after the original went to its backup", true, true },
            Case { "an older journal's entry, after the swap", false, false },
            Case { "an older journal's entry, after the original went to its backup", true,
                false } }) {
        SCOPED_TRACE(c.what);
        writeFile(clip, "the user's recording");
        writeFile(converted, "converted");
        {
            RecoveryJournal killed(journals_);
            JournaledReplacement replacement { clip, converted, backup, 20, 9 };
            if (c.identities) {
                replacement.original = identityOf(clip);
                replacement.convertedFile = identityOf(converted);
            }
            ASSERT_NE(killed.addTemporary(converted, clip), 0u);
            ASSERT_NE(killed.addReplacement(replacement), 0u);
        }
        ASSERT_TRUE(QFile::rename(clip, c.backedUp ? backup : s("%1.swap").arg(clip)));
        if (!c.backedUp) {
            ASSERT_TRUE(QFile::rename(converted, clip));
            ASSERT_TRUE(QFile::rename(s("%1.swap").arg(clip), converted));
        }
        // Another file put under the source's name.
        QFile::remove(clip);
        writeFile(clip, "changed since then");

        QStringList hidden { QFileInfo(converted).fileName() };
        if (c.backedUp)
            hidden.prepend(QFileInfo(backup).fileName());
        EXPECT_EQ(launch(),
            QStringList { s("⚠️ Kept the hidden files of an interrupted replacement of %1 "
                            "(the file there has changed since): %2")
                              .arg(clip, hidden.join(s(", "))) });
        EXPECT_EQ(readFile(clip), QByteArray("changed since then"));
        EXPECT_EQ(readFile(c.backedUp ? backup : converted), QByteArray("the user's recording"));
        if (c.backedUp) {
            EXPECT_EQ(readFile(converted), QByteArray("converted"));
        }
        EXPECT_TRUE(journalFiles().isEmpty());
        QFile::remove(backup);
        QFile::remove(converted);
    }
}

// Whatever else a line says, a launch never ends with a source's name
// empty while that source's backup is there: the backup is put back, also
// for an entry that is otherwise left alone. Only a file under the backup
// name this program gives that source, beside it, is ever moved.
TEST_F(RecoveryJournalTest, ASourceNameLeftEmptyGetsItsBackupBack)
{
    const QString gone = file("gone.wav");
    const QString backup = file(".gone_backup_0123ABCD.wav");
    const QString elsewhere = dir_.file(s("elsewhere"));
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    struct Case {
        const char* what;
        QString converted;
        bool ownEntry; // else the rest of it is ignored
    };
    const Case cases[] = {
        { "a converted file of the source's extension", file(".gone_converting_89ABCDEF.wav"),
            true },
        { "a converted file of another output's extension",
            file(".gone_converting_89ABCDEF.aiff"), true },
        { "a converted file of an extension no output has",
            file(".gone_converting_89ABCDEF.mp3"), false },
        { "a converted file in another folder", elsewhere + s("/.gone_converting_89ABCDEF.wav"),
            false },
        { "another file's converted file", file(".other_converting_89ABCDEF.wav"), false },
        { "no converted file", QString(), false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(backup, "the user's recording");
        if (!c.converted.isEmpty())
            writeFile(c.converted, "converted");
        leaveJournal(s("1234-0000abcd.journal"),
            s(R"({"source":"%1","converted":"%2","backup":"%3","add":"1"})")
                    .arg(gone, c.converted, backup)
                    .toUtf8()
                + '\n');

        const QStringList lines = launch();

        EXPECT_EQ(readFile(gone), QByteArray("the user's recording"));
        EXPECT_FALSE(QFile::exists(backup));
        ASSERT_FALSE(lines.isEmpty());
        EXPECT_EQ(lines.first(),
            s("↩️ Restored original file after an interrupted replacement: ") + gone);
        if (c.ownEntry) {
            EXPECT_EQ(lines.size(), 1);
            EXPECT_FALSE(QFile::exists(c.converted));
        } else {
            ASSERT_EQ(lines.size(), 2);
            EXPECT_TRUE(lines.at(1).startsWith(
                s("⚠️ Ignored a journal entry this program did not write: ")));
            if (!c.converted.isEmpty()) {
                EXPECT_EQ(readFile(c.converted), QByteArray("converted"));
            }
        }
        EXPECT_TRUE(journalFiles().isEmpty());
        QFile::remove(gone);
        if (!c.converted.isEmpty())
            QFile::remove(c.converted);
    }
}

// An entry of a journal written before the files' identities and contents
// were recorded holds their sizes: where those differ, they tell which file
// stands under the source's name, as they did. Of one size, nothing tells
// (the dates do not): both files stay and the console says so.
TEST_F(RecoveryJournalTest, AnOlderJournalsEntryIsToldByTheSizes)
{
    const QString clip = file("clip.wav");
    const QString converted = file(".clip_converting_89ABCDEF.wav");
    const QString backup = file(".clip_backup_0123ABCD.wav");
    const QByteArray recording("the user's recording"); // 20 bytes
    const QByteArray result("converted"); // 9
    struct Case {
        const char* what;
        std::map<QString, QByteArray> files; // as the kill left them
        bool convertedInPlace;
    };
    const Case cases[] = {
        { "before any name changed", { { clip, recording }, { converted, result } }, false },
        { "just after the swap", { { clip, result }, { converted, recording } }, true },
        { "after the second rename", { { clip, result }, { backup, recording } }, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& [path, content] : c.files)
            writeFile(path, content);
        leaveJournal(s("1234-0000abcd.journal"),
            s(R"({"source":"%1","converted":"%2","backup":"%3","sourceSize":20,"convertedSize":9,"add":"1"})")
                    .arg(clip, converted, backup)
                    .toUtf8()
                + '\n');

        EXPECT_EQ(launch(),
            QStringList { c.convertedInPlace
                    ? s("🗑️ Removed the original of an interrupted replacement, the converted "
                        "file took its place: clip.wav")
                    : s("🗑️ Removed the converted copy of an interrupted replacement, the "
                        "original stays: clip.wav") });
        EXPECT_EQ(readFile(clip), c.convertedInPlace ? result : recording);
        EXPECT_FALSE(QFile::exists(converted));
        EXPECT_FALSE(QFile::exists(backup));
        EXPECT_TRUE(journalFiles().isEmpty());
        QFile::remove(clip);
    }

    writeFile(clip, recording);
    writeFile(converted, QByteArray(20, 'c'));
    leaveJournal(s("1234-0000abcd.journal"),
        s(R"({"source":"%1","converted":"%2","backup":"%3","sourceSize":20,"convertedSize":20,"add":"1"})")
                .arg(clip, converted, backup)
                .toUtf8()
            + '\n');
    EXPECT_EQ(launch(),
        QStringList { s("⚠️ Kept the hidden files of an interrupted replacement of %1 (it cannot "
                        "be told which file is the original): .clip_converting_89ABCDEF.wav")
                          .arg(clip) });
    EXPECT_EQ(readFile(clip), recording);
    EXPECT_EQ(readFile(converted), QByteArray(20, 'c'));
}

namespace
{

// A USB stick, by its identity, wherever it is mounted and whichever node
// (sdb1, sdc1) it is at; every other folder is on another drive. With the mount table the stick's
// mount point is listed in (at the device number the file-system double reports for it), this is
// what the system shows as the stick is pulled and plugged back.
class Stick final : public platform::foundation::VolumeIdentities
{
public:
    QString identity = QStringLiteral("uuid:1234-ABCD");
    QString mountPoint;
    QString of(const QString& folder) override
    {
        return folder == mountPoint || folder.startsWith(mountPoint + QLatin1Char('/'))
            ? identity
            : QStringLiteral("uuid:0000-ROOT");
    }
    std::optional<QString> ofDeviceNode(const QString& source) override
    {
        if (source.startsWith(QStringLiteral("/dev/sd")))
            return identity;
        return std::nullopt;
    }

private:
    platform::foundation::ScopedVolumeIdentities scope_ { *this };
};

} // namespace

// Killed between the two renames of a replacement on a stick without the
// swap in one step, which comes back as another device (sdc1 where it was
// sdb1), maybe at another mount point, or with its folders renumbered (FAT
// and exFAT give a folder another inode number at each mount): the stick's
// identity finds the folder, by its path on the stick, and the original is
// restored. Another stick at the same device number is not taken for it.
TEST_F(RecoveryJournalTest, TheSameDriveBackAsAnotherDeviceIsSettled)
{
    struct Case {
        const char* what;
        bool otherDevice; // the device number the stick comes back at
        const char* mountedAt; // where it is mounted then
        bool folderRenumbered;
        const char* identityThen;
        bool restored; // else kept, untouched
    };
    const Case cases[] = {
        { "at another device number", true, "stick", false, "uuid:1234-ABCD", true },
        { "at another device number and mount point", true, "stick1", false, "uuid:1234-ABCD",
            true },
        { "with its folder renumbered", false, "stick", true, "uuid:1234-ABCD", true },
        { "another stick at the same device number", false, "stick", false, "uuid:5678-EF01",
            false },
    };
    // Mount points as the mount table shows them: with no link to resolve.
    const QString media = QFileInfo(dir_.path()).canonicalFilePath();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString stick = media + s("/stick");
        ASSERT_TRUE(QDir().mkpath(stick + s("/music")));
        Stick drive;
        drive.mountPoint = stick;
        struct stat info {
        };
        ASSERT_EQ(::stat(QFile::encodeName(stick).constData(), &info), 0);
        const auto mountLine = [](const QString& at, dev_t device, const char* node) {
            return s("120 1 %1:%2 / %3 rw,nosuid shared:7 - vfat %4 rw\n")
                .arg(major(device))
                .arg(minor(device))
                .arg(at, s(node))
                .toUtf8();
        };
        testsupport::RecordingFileSystemCalls system;
        system.mounts = mountLine(stick, info.st_dev, "/dev/sdb1");

        const QString song = stick + s("/music/song4.wav");
        const QString backup = stick + s("/music/.song4_backup_0123ABCD.wav");
        const QString converted = stick + s("/music/.song4_converting_89ABCDEF.wav");
        writeFile(converted, "converted");
        {
            RecoveryJournal killed(journals_);
            ASSERT_NE(killed.addReplacement({ song, converted, backup }), 0u);
        }
        writeFile(backup, "the user's recording");

        // Pulled, and plugged back.
        const QString place = media + QLatin1Char('/') + s(c.mountedAt);
        if (place != stick) {
            ASSERT_TRUE(QDir().rename(stick, place));
        }
        if (c.folderRenumbered) {
            ASSERT_TRUE(QDir().rename(place + s("/music"), place + s("/old")));
            ASSERT_TRUE(QDir().mkpath(place + s("/music")));
            for (const char* name :
                { "/.song4_backup_0123ABCD.wav", "/.song4_converting_89ABCDEF.wav" }) {
                ASSERT_TRUE(
                    QFile::rename(place + s("/old") + s(name), place + s("/music") + s(name)));
            }
        }
        drive.mountPoint = place;
        drive.identity = s(c.identityThen);
        dev_t device = info.st_dev;
        if (c.otherDevice) {
            system.otherDevice = QStringList { place, place + s("/music") };
            device += 1; // what the double reports
        }
        system.mounts = mountLine(place, device, c.otherDevice ? "/dev/sdc1" : "/dev/sdb1");

        const QString songNow = place + s("/music/song4.wav");
        const QString backupNow = place + s("/music/.song4_backup_0123ABCD.wav");
        const QString convertedNow = place + s("/music/.song4_converting_89ABCDEF.wav");
        const QStringList lines = launch();
        if (c.restored) {
            EXPECT_EQ(lines,
                QStringList { s("↩️ Restored original file after an interrupted replacement: ")
                    + songNow });
            EXPECT_EQ(readFile(songNow), QByteArray("the user's recording"));
            EXPECT_FALSE(QFile::exists(backupNow));
            EXPECT_FALSE(QFile::exists(convertedNow));
            EXPECT_TRUE(journalFiles().isEmpty());
        } else {
            EXPECT_EQ(lines,
                QStringList { s("⏳ Kept the interrupted replacement of %1 for a later launch: "
                                "another drive is at its folder now")
                                  .arg(song) });
            EXPECT_FALSE(QFile::exists(songNow));
            EXPECT_EQ(readFile(backupNow), QByteArray("the user's recording"));
            EXPECT_EQ(readFile(convertedNow), QByteArray("converted"));
            EXPECT_EQ(journalFiles().size(), 1);
        }
        for (const QString& journal : journalFiles())
            QFile::remove(journals_ + QLatin1Char('/') + journal);
        QDir(place).removeRecursively();
    }
}

namespace
{

// One drive whose every folder but those below `stalled` answers at once;
// a look below `stalled` waits until the drive is `released` (as a stopped
// FUSE server, a network share that is gone or a dying disk keep a stat()
// waiting). Released, and left by every look, before it goes.
class StalledDrive final : public platform::foundation::VolumeIdentities
{
public:
    QString stalled;

    ~StalledDrive() override
    {
        std::unique_lock lock(mutex_);
        released_ = true;
        changed_.notify_all();
        changed_.wait(lock, [&] { return inside_ == 0; });
    }
    void release()
    {
        std::lock_guard lock(mutex_);
        released_ = true;
        changed_.notify_all();
    }
    int held() const
    {
        std::lock_guard lock(mutex_);
        return held_;
    }
    QString of(const QString& folder) override
    {
        std::unique_lock lock(mutex_);
        if (!stalled.isEmpty() && folder.startsWith(stalled) && !released_) {
            ++inside_;
            ++held_;
            changed_.wait(lock, [&] { return released_; });
            --inside_;
            changed_.notify_all();
        }
        return QStringLiteral("uuid:1111-AAAA");
    }

protected:
    // The stalled folder is a drive's mount point of its own.
    QByteArray mountInfo() const override
    {
        return VolumeIdentities::mountInfo() + "\n900 1 0:99 / " + QFile::encodeName(stalled)
            + " rw - fuse.bindfs /srv/share rw\n";
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    bool released_ = false;
    int inside_ = 0;
    int held_ = 0;
    platform::foundation::ScopedVolumeIdentities scope_ { *this };
};

} // namespace

// Two replacements killed between their renames on a drive that then stops
// answering, one on a drive that answers, and another journal's temporary.
// The look at the stalled drive is given up after its time: its entries
// wait for a later launch, the second at once, and all the rest is settled.
// Once the drive answers again, its entries are settled too.
TEST_F(RecoveryJournalTest, ADriveThatDoesNotAnswerHoldsUpOnlyItsOwnEntries)
{
    StalledDrive drive;
    const QString stalled = file("stalled");
    const QString stalledToo = stalled + s("/other");
    ASSERT_TRUE(QDir().mkpath(stalledToo));
    const auto killedBetweenRenames
        = [&](RecoveryJournal& journal, const QString& folder, const char* name) {
              const QString source = folder + QLatin1Char('/') + s(name) + s(".wav");
              const QString backup = folder + s("/.") + s(name) + s("_backup_0123ABCD.wav");
              const QString converted = folder + s("/.") + s(name) + s("_converting_89ABCDEF.wav");
              writeFile(converted, "converted");
              writeFile(backup, "the user's recording");
              ASSERT_NE(journal.addReplacement({ source, converted, backup }), 0u);
          };
    {
        RecoveryJournal killed(journals_);
        killedBetweenRenames(killed, stalled, "a");
        killedBetweenRenames(killed, stalled, "b");
        killedBetweenRenames(killed, files_, "c");
        killedBetweenRenames(killed, stalledToo, "d");
    }
    const QString temporary = file(".clip.m4a.AbCdEf.part");
    writeFile(temporary, "half an output");
    leaveJournal(s("0000-00000000.journal"),
        s(R"({"temporary":"%1","owner":"%2","add":"1"})").arg(temporary, file("clip.m4a")).toUtf8()
            + '\n');
    drive.stalled = stalled;

    QStringList lines = launch(std::chrono::milliseconds(300));
    lines.sort();
    QStringList expected {
        s("⏳ Kept the interrupted replacement of %1/a.wav for a later launch: its drive does "
          "not answer")
            .arg(stalled),
        s("⏳ Kept the interrupted replacement of %1/b.wav for a later launch: its drive does "
          "not answer")
            .arg(stalled),
        s("↩️ Restored original file after an interrupted replacement: ") + file("c.wav"),
        s("⏳ Kept the interrupted replacement of %1/d.wav for a later launch: its drive does "
          "not answer")
            .arg(stalledToo),
        s("🗑️ Removed temporary file of an interrupted conversion: ") + temporary,
    };
    expected.sort();
    EXPECT_EQ(lines, expected);
    // Neither the second entry of that folder nor one in another folder of
    // that drive waited again.
    EXPECT_EQ(drive.held(), 1);
    EXPECT_EQ(readFile(file("c.wav")), QByteArray("the user's recording"));
    EXPECT_FALSE(QFile::exists(temporary));
    EXPECT_EQ(journalFiles().size(), 1);
    EXPECT_EQ(journalEntries().size(), 3);

    // The drive answers again: the look that waited ends its work, and the
    // next launch settles the rest.
    drive.release();
    const auto settled = [&] {
        return QFile::exists(stalled + s("/a.wav"))
            && !QFile::exists(stalled + s("/.a_converting_89ABCDEF.wav"));
    };
    for (int tries = 0; tries < 500 && !settled(); ++tries)
        QThread::msleep(10);
    EXPECT_EQ(readFile(stalled + s("/a.wav")), QByteArray("the user's recording"));
    lines = launch(std::chrono::milliseconds(300));
    lines.sort();
    EXPECT_EQ(lines,
        (QStringList { s("↩️ Restored original file after an interrupted replacement: ")
                + stalled + s("/b.wav"),
            s("↩️ Restored original file after an interrupted replacement: ") + stalledToo
                + s("/d.wav") }));
    EXPECT_EQ(readFile(stalled + s("/b.wav")), QByteArray("the user's recording"));
    EXPECT_EQ(readFile(stalledToo + s("/d.wav")), QByteArray("the user's recording"));
    EXPECT_TRUE(journalFiles().isEmpty());
}

namespace
{

// The real file system, with the process ending (as a quit ends it, the
// recovery thread wherever it is) just before or just after its `quitAt`-th
// call.
class QuittingFileSystem final : public platform::foundation::FileSystemCalls
{
public:
    explicit QuittingFileSystem(int quitAt)
        : quitAt_(quitAt)
    {
    }
    int unlink(const QString& path) override
    {
        return around([&] { return FileSystemCalls::unlink(path); });
    }
    int renameNoReplace(const QString& from, const QString& to) override
    {
        return around([&] { return FileSystemCalls::renameNoReplace(from, to); });
    }
    int lstat(const QString& path, struct stat& info) override
    {
        return around([&] { return FileSystemCalls::lstat(path, info); });
    }
    int stat(const QString& path, struct stat& info) override
    {
        return around([&] { return FileSystemCalls::stat(path, info); });
    }
    int flushFolder(const QString& path) override
    {
        return around([&] { return FileSystemCalls::flushFolder(path); });
    }
    int flushData(int fd) override
    {
        return around([&] { return FileSystemCalls::flushData(fd); });
    }

private:
    template <typename Call> int around(Call call)
    {
        step();
        const int result = call();
        step();
        return result;
    }
    void step()
    {
        if (++steps_ == quitAt_)
            ::_exit(0);
    }

    const int quitAt_;
    std::atomic<int> steps_ { 0 };
    platform::foundation::ScopedFileSystemCalls scope_ { *this };
};

} // namespace

// Entries that wait for their files are carried over into the journal of
// the launch that read them. A quit at any moment of that launch's recovery
// leaves each of them once for the next launch: never twice (once in the
// journal being read and once in the new one), never lost.
TEST_F(RecoveryJournalTest, AQuitAtAnyMomentOfTheRecoveryLeavesEachKeptEntryOnce)
{
    UnknownDrives drives;
    // Journals of an older kind, without folders: entries whose files are
    // all missing wait for them.
    const auto waiting = [&](const char* name, int entry) {
        return s(R"({"source":"%1","converted":"%2","backup":"%3","add":"%4"})")
                   .arg(file(name) + s(".wav"), file(".") + s(name) + s("_converting_89ABCDEF.wav"),
                       file(".") + s(name) + s("_backup_0123ABCD.wav"))
                   .arg(entry)
                   .toUtf8()
            + '\n';
    };
    const auto temporary = [&](const char* name, int entry) {
        return s(R"({"temporary":"%1","owner":"%2","add":"%3"})")
                   .arg(file(".") + s(name) + s(".m4a.AbCdEf.part"), file(name) + s(".m4a"))
                   .arg(entry)
                   .toUtf8()
            + '\n';
    };
    const QStringList kept { s("a"), s("b"), s("c"), s("d"), s("e") };
    bool finished = false;
    for (int quitAt = 1; !finished && quitAt < 400; ++quitAt) {
        SCOPED_TRACE(quitAt);
        for (const QString& name : journalFiles())
            QFile::remove(journals_ + QLatin1Char('/') + name);
        for (const char* name : { "t1", "t2", "t3" })
            writeFile(file(".") + s(name) + s(".m4a.AbCdEf.part"), "half an output");
        leaveJournal(s("1111-00000000.journal"),
            waiting("a", 1) + temporary("t1", 2) + waiting("b", 3) + waiting("c", 4)
                + temporary("t2", 5));
        leaveJournal(
            s("2222-00000000.journal"), waiting("d", 1) + temporary("t3", 2) + waiting("e", 3));

        std::fflush(stdout);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            QuittingFileSystem quitting(quitAt);
            launch();
            ::_exit(3); // the whole recovery ran
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        finished = WEXITSTATUS(status) == 3;

        const QStringList lines = launch();
        for (const QString& name : kept)
            EXPECT_EQ(lines.count(s("⏳ Kept the interrupted replacement of %1.wav for a later "
                                    "launch: none of its files can be found")
                                      .arg(file(name.toUtf8().constData()))),
                1)
                << name.toStdString() << "\n"
                << lines.join(s("\n")).toStdString();
        EXPECT_EQ(journalEntries().size(), kept.size());
        for (const char* name : { "t1", "t2", "t3" })
            EXPECT_FALSE(QFile::exists(file(".") + s(name) + s(".m4a.AbCdEf.part")));
    }
    EXPECT_TRUE(finished);
}
