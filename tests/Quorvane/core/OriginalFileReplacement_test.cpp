/*
 * Tests how OriginalReplacement::replaceOriginalFile puts a converted temporary file in place of
 * its original. It copies the original's permissions, moves the original aside to a hidden backup,
 * moves the converted file in and removes the backup. Each test checks the bytes and mode left
 * under the original name, any hidden leftovers and the console lines. FaultyFileSystem hooks the
 * file system calls so a test can fail chosen steps, allow a one-step name swap, or act right
 * after the original is moved aside. The last two tests call FileOperations directly.
 */
#include "Quorvane/core/FileNames.h"
#include "Quorvane/core/OriginalFileReplacement.h"

#include "ConversionEngine/errors/ConversionError.h"
#include "platform/foundation/Console.h"
#include "support/FileContents.h"
#include "support/RecordingFileSystemCalls.h"
#include "support/TempDir.h"
#include "support/Utf8String.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <sys/stat.h>

using namespace Quorvane;
using ConversionEngine::ConversionError;
using platform::foundation::Console;

using testsupport::readFile;

namespace
{

using testsupport::s;

// The steps of a replacement that a test can make fail.
enum class Step {
    copyPermissions,
    moveOriginalAside,
    moveConvertedIn,
    restoreBackup,
    removeBackup,
    removeConverted
};

// The real file system, except for the steps a test makes fail (with EIO,
// or `chmodError` for the permissions). Names swap in one step only when a
// test allows it, so the two renames are what the other tests go through.
// Installed while it lives.
class FaultyFileSystem
{
public:
    // Steps whose hooked call returns an error instead of 0; empty means every step goes through.
    QSet<Step> failing;
    std::function<void()> afterOriginalMovedAside; // lets a test race the replacement
    // While false, exchange reports EINVAL, so the replacement has to take the two renames
    // instead.
    bool canSwap = false;
    // The errno a failing chmod reports; the drive test sets ENOSYS, EPERM and EOPNOTSUPP in turn.
    int chmodError = EIO;
    // Every path handed to unlink, in call order, whether or not the test made that unlink fail.
    QStringList removed;

    FaultyFileSystem()
    {
        // A nonzero return is the error the call fails with; 0 lets the real call go through.
        calls_.before = [this](const QString& kind, const QStringList& paths) {
            if (kind == s("chmod"))
                return failing.contains(Step::copyPermissions) ? chmodError : 0;
            if (kind == s("renameNoReplace"))
                return failing.contains(moveStep(paths[0], paths[1])) ? EIO : 0;
            if (kind == s("exchange"))
                return canSwap ? 0 : EINVAL;
            if (kind == s("unlink")) {
                removed.append(paths[0]);
                // Only the name tells the two removals apart: a path containing "_backup_" is the
                // backup, anything else counts as the converted file.
                const Step step
                    = paths[0].contains(s("_backup_")) ? Step::removeBackup : Step::removeConverted;
                return failing.contains(step) ? EIO : 0;
            }
            return 0;
        };
        // Fires only after a move aside that succeeded, so the hook sees the original name free.
        calls_.after = [this](const QString& kind, const QStringList& paths, int result) {
            if (kind == s("renameNoReplace") && result == 0
                && moveStep(paths[0], paths[1]) == Step::moveOriginalAside
                && afterOriginalMovedAside)
                afterOriginalMovedAside();
        };
    }

private:
    // Classifies a rename by its names. A source containing "_converting_" is the move in. A
    // target containing "_backup_" is the move aside. Anything else, such as the backup renamed
    // back to the input, is the restore.
    static Step moveStep(const QString& from, const QString& to)
    {
        return from.contains(s("_converting_")) ? Step::moveConvertedIn
            : to.contains(s("_backup_"))        ? Step::moveOriginalAside
                                                : Step::restoreBackup;
    }

    // Its hooks capture this, so they read the public fields as a test sets them after
    // construction.
    testsupport::RecordingFileSystemCalls calls_;
};

// An ASSERT failure here returns only from this helper, not from the test. The mode is set by
// chmod after writing, so the process umask cannot change it.
void writeFile(const QString& path, const QByteArray& content, mode_t mode)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
    file.close();
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
}

// Masking with 07777 keeps the permission bits and drops the file type. The stat result is
// unchecked, so a missing file reads as mode 0 from the zeroed struct.
mode_t modeOf(const QString& path)
{
    struct stat st {
    };
    ::stat(QFile::encodeName(path).constData(), &st);
    return st.st_mode & 07777;
}

// Backups and temporary files start with a dot, so any name listed here is a leftover of the
// replacement.
QStringList hiddenFiles(const QString& folder)
{
    return QDir(folder)
        .entryList(QDir::Files | QDir::Hidden | QDir::System)
        .filter(QRegularExpression(s("^\\.")));
}

class ReplaceOriginalFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A space and a non-ASCII letter in the name check that paths pass through encoding
        // unchanged.
        input_ = dir_.file(s("Café take.mov"));
        converted_ = FileNames::temporaryPath(input_, s("mov"));
        writeFile(input_, original_, 0640);
        writeFile(converted_, result_, 0600);
    }

    testsupport::TempDir dir_;
    QString input_;
    QString converted_;
    // 16 000 bytes against 11 200 bytes below, so comparing contents shows which file stands under
    // the name.
    const QByteArray original_ = QByteArray("original source ").repeated(1000);
    const QByteArray result_ = QByteArray("converted output").repeated(700);
};

} // namespace

TEST_F(ReplaceOriginalFileTest, SuccessLeavesTheConvertedFileWithTheOriginalsPermissions)
{
    Console::Capture capture;
    FaultyFileSystem files;
    OriginalReplacement::replaceOriginalFile(input_, converted_);

    EXPECT_EQ(readFile(input_), result_);
    EXPECT_EQ(modeOf(input_), mode_t(0640));
    EXPECT_TRUE(hiddenFiles(dir_.path()).isEmpty())
        << hiddenFiles(dir_.path()).join(s(", ")).toStdString();
    const QStringList lines = capture.lines();
    // The three lines are the move aside, the move in and the backup removal.
    ASSERT_EQ(lines.size(), 3) << lines.join(s("\n")).toStdString();
    EXPECT_TRUE(lines[0].startsWith(s("📦 Moved original to backup: .Café take_backup_")));
    EXPECT_TRUE(lines[0].endsWith(s(".mov")));
    EXPECT_EQ(lines[1], s("✅ Moved converted file to original location"));
    EXPECT_EQ(lines[2], s("🗑️ Removed backup file"));
}

TEST_F(ReplaceOriginalFileTest, NamesSwappedInOneStepEndTheSameWay)
{
    Console::Capture capture;
    FaultyFileSystem files;
    files.canSwap = true;
    OriginalReplacement::replaceOriginalFile(input_, converted_);

    EXPECT_EQ(readFile(input_), result_);
    EXPECT_EQ(modeOf(input_), mode_t(0640));
    EXPECT_TRUE(hiddenFiles(dir_.path()).isEmpty())
        << hiddenFiles(dir_.path()).join(s(", ")).toStdString();
    // The original is deleted under the name the swap gave it: it never
    // moves to a backup name, and no line says it did.
    EXPECT_EQ(capture.lines(),
        QStringList({ s("✅ Moved converted file to original location"),
            s("🗑️ Removed backup file") }));
    // After the swap the original sits under the converted file's path, so that path is the only
    // one unlinked.
    EXPECT_EQ(files.removed, QStringList { converted_ });
}

// FAT and exFAT keep no Unix permissions and refuse chmod: there the
// replacement goes on without them; any other failure still stops it.
TEST_F(ReplaceOriginalFileTest, ADriveWithoutPermissionsIsNoReasonToFail)
{
    for (const int error : { ENOSYS, EPERM, EOPNOTSUPP }) {
        SCOPED_TRACE(error);
        // Leftovers from the previous error are cleared before SetUp rewrites both files.
        for (const QString& hidden : hiddenFiles(dir_.path()))
            QFile::remove(dir_.file(hidden));
        SetUp();
        Console::Capture capture;
        FaultyFileSystem files;
        files.failing = { Step::copyPermissions };
        files.chmodError = error;
        OriginalReplacement::replaceOriginalFile(input_, converted_);

        EXPECT_EQ(readFile(input_), result_);
        EXPECT_TRUE(hiddenFiles(dir_.path()).isEmpty());
        const QStringList lines = capture.lines();
        // The permission warning comes first, then the same three lines as a plain success.
        ASSERT_EQ(lines.size(), 4) << lines.join(s("\n")).toStdString();
        EXPECT_EQ(lines[0],
            s("⚠️ Permissions not copied, the drive does not store them: Could not set the "
              "permissions of “")
                + QFileInfo(converted_).fileName() + s("”: ")
                + QString::fromLocal8Bit(std::strerror(error)));
        EXPECT_EQ(lines[3], s("🗑️ Removed backup file"));
    }
}

TEST_F(ReplaceOriginalFileTest, AFailureAtAnyStepLeavesACompleteFileUnderTheOriginalName)
{
    struct Case {
        const char* what;
        QSet<Step> failing;
        bool throws;
        bool convertedInPlace; // else the original is back
        // Counts both the backup and the converted temporary file.
        int hiddenLeft; // backup or temporary files that stay beside it
    };
    // Each case fails the named steps and states whether the call throws, which bytes end under
    // the original name and how many hidden files remain.
    const Case cases[] = {
        { "copy permissions", { Step::copyPermissions }, true, false, 0 },
        // Nothing has moved; the batch converter removes its temporary file.
        { "move the original aside", { Step::moveOriginalAside }, true, false, 1 },
        { "move the converted file in", { Step::moveConvertedIn }, true, false, 0 },
        { "move in, and its clean-up", { Step::moveConvertedIn, Step::removeConverted }, true,
            false, 1 },
        // Once the converted file is in place, a stray backup is only a warning.
        { "remove the backup", { Step::removeBackup }, false, true, 1 },
    };
    // Every case starts from fresh files and a fresh fault set, with the console captured anew.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const QString& hidden : hiddenFiles(dir_.path()))
            QFile::remove(dir_.file(hidden));
        SetUp();
        Console::Capture capture;
        FaultyFileSystem files;
        files.failing = c.failing;
        bool threw = false;
        try {
            OriginalReplacement::replaceOriginalFile(input_, converted_);
        } catch (const ConversionError& error) {
            threw = true;
            // A failure can come out as either exception type, so both are caught and either one
            // counts as thrown.
            EXPECT_EQ(error.errorCase(), ConversionError::Case::conversionFailed);
            EXPECT_TRUE(error.reason().startsWith(s("Failed to replace original file: ")))
                << error.reason().toStdString();
        } catch (const platform::media::MediaException& error) {
            threw = true;
            EXPECT_EQ(error.error().code, EIO);
        }
        EXPECT_EQ(threw, c.throws);
        EXPECT_EQ(readFile(input_), c.convertedInPlace ? result_ : original_);
        // Whichever file ends under the name, it carries the original's 0640 mode.
        EXPECT_EQ(modeOf(input_), mode_t(0640));
        EXPECT_EQ(hiddenFiles(dir_.path()).size(), c.hiddenLeft);
        if (c.failing.contains(Step::removeBackup)) {
            EXPECT_TRUE(capture.lines().last().startsWith(
                s("⚠️ Could not remove backup file .Café take_backup_")));
        }
        if (c.failing.contains(Step::moveConvertedIn)) {
            EXPECT_TRUE(capture.lines().last().startsWith(
                s("❌ Failed to move converted file, restoring backup: ")));
        }
    }
}

TEST_F(ReplaceOriginalFileTest, AnOriginalThatCannotBeRestoredIsKeptAndNamed)
{
    FaultyFileSystem files;
    // Failing both the move in and the restore leaves the original only under its backup name.
    files.failing = { Step::moveConvertedIn, Step::restoreBackup };
    try {
        OriginalReplacement::replaceOriginalFile(input_, converted_);
        FAIL() << "replacement succeeded";
    } catch (const ConversionError& error) {
        const QStringList backups = hiddenFiles(dir_.path()).filter(s("_backup_"));
        ASSERT_EQ(backups.size(), 1);
        EXPECT_EQ(readFile(dir_.file(backups[0])), original_);
        // The error names the backup file, so its path can be found from the reason alone.
        EXPECT_TRUE(error.reason().contains(backups[0])) << error.reason().toStdString();
    }
}

TEST_F(ReplaceOriginalFileTest, AFileThatAppearsUnderTheOriginalNameIsNeverOverwritten)
{
    FaultyFileSystem files;
    // Writes a new file under the freed name between the two renames. The move in must then refuse
    // rather than replace it.
    files.afterOriginalMovedAside = [this] { writeFile(input_, "someone else's file", 0644); };
    EXPECT_THROW(OriginalReplacement::replaceOriginalFile(input_, converted_), ConversionError);
    EXPECT_EQ(readFile(input_), QByteArray("someone else's file"));
    const QStringList backups = hiddenFiles(dir_.path()).filter(s("_backup_"));
    ASSERT_EQ(backups.size(), 1);
    EXPECT_EQ(readFile(dir_.file(backups[0])), original_);
}

TEST_F(ReplaceOriginalFileTest, AVanishedInputIsSimplyReplaced)
{
    // With no original there is nothing to back up, so only the move-in line is written.
    ASSERT_TRUE(QFile::remove(input_));
    Console::Capture capture;
    OriginalReplacement::replaceOriginalFile(input_, converted_);
    EXPECT_EQ(readFile(input_), result_);
    EXPECT_TRUE(hiddenFiles(dir_.path()).isEmpty());
    EXPECT_EQ(capture.lines(), QStringList { s("✅ Moved converted file to original location") });
}

TEST_F(ReplaceOriginalFileTest, AMissingConvertedFileLeavesTheInputUntouched)
{
    // Without a converted file the call throws before any move, so the input keeps its bytes and
    // no hidden file appears.
    ASSERT_TRUE(QFile::remove(converted_));
    try {
        OriginalReplacement::replaceOriginalFile(input_, converted_);
        FAIL() << "replacement succeeded";
    } catch (const ConversionError& error) {
        EXPECT_EQ(error,
            ConversionError::conversionFailed(s("Converted file not found at temp location")));
        EXPECT_EQ(error.errorDescription(),
            s("Conversion failed: Converted file not found at temp location"));
    }
    EXPECT_EQ(readFile(input_), original_);
    EXPECT_TRUE(hiddenFiles(dir_.path()).isEmpty());
}

TEST(FileOperations, MovesNeverReplaceWhatStandsAtTheTarget)
{
    testsupport::TempDir dir;
    const QString a = dir.file(s("a")), b = dir.file(s("b")), c = dir.file(s("c"));
    writeFile(a, "A", 0644);
    writeFile(b, "B", 0644);

    // An empty FileResult means success; here the occupied target yields EEXIST in the POSIX
    // domain and both files keep their bytes.
    const FileResult refused = FileOperations::moveNoReplace(a, b);
    ASSERT_TRUE(refused.has_value());
    EXPECT_EQ(refused->code, EEXIST);
    EXPECT_EQ(refused->domain, ConversionEngine::kPosixErrorDomain);
    EXPECT_EQ(readFile(a), QByteArray("A"));
    EXPECT_EQ(readFile(b), QByteArray("B"));

    // A free target takes the move, and the source name is gone afterwards.
    EXPECT_FALSE(FileOperations::moveNoReplace(a, c).has_value());
    EXPECT_FALSE(FileOperations::exists(a));
    EXPECT_EQ(readFile(c), QByteArray("A"));

    EXPECT_FALSE(FileOperations::setPermissions(c, 0600).has_value());
    EXPECT_EQ(FileOperations::permissions(c), mode_t(0600));
    EXPECT_FALSE(FileOperations::remove(c).has_value());
    // The first remove succeeds; a second on the same path reports ENOENT.
    EXPECT_EQ(FileOperations::remove(c)->code, ENOENT);
    // A missing file has no permissions value rather than a mode of 0.
    EXPECT_FALSE(FileOperations::permissions(c).has_value());
}

TEST(FileOperations, SwapsTwoNamesInOneStep)
{
    testsupport::TempDir dir;
    const QString a = dir.file(s("a")), b = dir.file(s("b")), c = dir.file(s("c"));
    writeFile(a, "A", 0644);
    writeFile(b, "B", 0644);

    const FileResult swapped = FileOperations::exchange(a, b);
    // Only a file system that cannot swap names skips the test; any other error fails the
    // assertion below.
    if (swapped && FileOperations::unsupportedByFileSystem(*swapped))
        GTEST_SKIP() << "the temporary folder's file system cannot swap names";
    ASSERT_FALSE(swapped.has_value()) << swapped->description.toStdString();
    EXPECT_EQ(readFile(a), QByteArray("B"));
    EXPECT_EQ(readFile(b), QByteArray("A"));

    // Both names must be there: a missing one is an error, not a move.
    const FileResult missing = FileOperations::exchange(a, c);
    ASSERT_TRUE(missing.has_value());
    EXPECT_EQ(missing->code, ENOENT);
    EXPECT_FALSE(FileOperations::unsupportedByFileSystem(*missing));
    EXPECT_EQ(readFile(a), QByteArray("B"));
    // The swap and the failed swap leave the file whole, so it can still be flushed.
    EXPECT_FALSE(FileOperations::flushToDisk(a).has_value());
}
