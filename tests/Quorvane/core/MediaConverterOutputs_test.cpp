/*
 * Tests where a MediaConverter batch puts each output, and what it does when something already
 * stands at that path. Covered cases are subfolders below the output or source folder, refusing an
 * existing file or folder, replacing through a hidden temporary, and clashes with other inputs or
 * earlier outputs of one batch. Each fixture test calls start(), which launches convertFiles and
 * settles file-thread work, then answers h.engine's recorded calls with succeed or fail and waits
 * for the batch future. RecordingFileSystemCalls lets the last tests check the thread and order of
 * renames, flushes and unlinks. The OutputPlacementClash test calls OutputPlacement::plan directly
 * and reads the advice from the OutputClash it throws.
 */
#include "Quorvane/core/MediaConverter.h"

#include "BatchTestSupport.h"
#include "BookkeepingPrinters.h"
#include "ConversionEngine/errors/ConversionError.h"
#include "Quorvane/core/BatchFailure.h"
#include "Quorvane/core/OutputClash.h"
#include "Quorvane/core/OutputPlacement.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/RecoveryJournal.h"
#include "support/RecordingFileSystemCalls.h"
#include "support/TempDir.h"
#include "support/Utf8String.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace Quorvane;
using namespace batchtests;
using ConversionEngine::ConversionError;
using platform::foundation::Console;

// Where each output goes, what may stand in its way, and what happens to
// what stood there. The fake engine writes the file the engine would.
namespace
{

using testsupport::s;

// The alert expected whenever the output path is taken and may not be replaced. That covers an
// existing file with overwriting off, and also a folder at that path whatever the overwrite option
// says.
const QString kExistsMessage = QStringLiteral(
    "An unexpected error occurred: Output file already exists (overwrite disabled)");

// The hidden files left in a folder.
QStringList hiddenFiles(const QString& folder)
{
    // Hidden and System are needed for QDir to list dot files at all, and the regular expression
    // then keeps only names starting with a dot. An empty result shows that no ".name_converting_"
    // temporary was left behind.
    return QDir(folder)
        .entryList(QDir::Files | QDir::Hidden | QDir::System)
        .filter(QRegularExpression(s("^\\.")));
}

// Each test gets a fresh temporary folder, a console capture and a harness. Members are destroyed
// in reverse order, so the harness and its converter go before the folder is removed.
class MediaConverterOutputsTest : public ::testing::Test
{
protected:
    // Creates out and src up front, so that start's default output folder and input() have
    // somewhere to write.
    MediaConverterOutputsTest()
    {
        QDir().mkpath(dir.file(s("out")));
        QDir().mkpath(dir.file(s("src")));
    }

    // Writes the named input below src, with "source" as content unless the test gives other
    // bytes, and returns its full path.
    QString input(const QString& name, const QByteArray& content = QByteArrayLiteral("source"))
    {
        return writeFile(dir.file(s("src/") + name), content);
    }

    // An empty outputFolder means dir/out. Because file work is settled before returning, the
    // tests can expect the first file's engine call to be recorded as soon as start returns, or no
    // call at all when the batch was refused during placement.
    QFuture<void> start(const QStringList& files, const FileOptions& options,
        const ConversionSettings& settings = wavSettings(), bool useSourceDirectory = false,
        const QString& outputFolder = QString())
    {
        QFuture<void> batch = h.converter->convertFiles(files, settings, options,
            outputFolder.isEmpty() ? dir.file(s("out")) : outputFolder, {},
            AudioLevelTarget::none(), useSourceDirectory, h.onError());
        settleFileWork();
        return batch;
    }

    // Runs a batch whose files all convert.
    void runToEnd(const QFuture<void>& batch)
    {
        // Each pass answers every unfinished call with the 10-byte "new output". That includes
        // calls opened after earlier files finished, so a batch of any length reaches its end, and
        // the loop stops once the future reports finished.
        ASSERT_TRUE(processEventsUntil([&] {
            for (size_t i = 0; i < h.engine->calls.size(); ++i)
                if (!h.engine->calls[i].finished)
                    h.engine->succeed(i, QByteArrayLiteral("new output"));
            return batch.isFinished();
        }));
    }

    // Reads the bookkeeping record by position in the batch. at() requires the index to exist, so
    // it is called only for files that were listed.
    FileConversionProgress record(int index)
    {
        return h.converter->batchProgressManager()->fileProgresses().at(index);
    }

    // Sets only the overwrite and subfolder choices; every other FileOptions field keeps its
    // default.
    static FileOptions options(bool overwrite, bool subfolders = false)
    {
        FileOptions o;
        o.overwriteExisting = overwrite;
        o.createSubfolders = subfolders;
        return o;
    }

    testsupport::TempDir dir;
    // Collects what the converter prints, so tests can check lines with console.contains.
    Console::Capture console;
    BatchHarness h;
};

// Converts the same input three times. Each run's output path differs, so overwriting can stay off
// throughout.
TEST_F(MediaConverterOutputsTest, SubfoldersAreMadeBelowTheOutputOrTheSourceFolder)
{
    const QString song = input(s("song.mp3"));
    // With subfolders and an output folder, the wav output goes into Audio/wav below out.
    runToEnd(start({ song }, options(false, true)));
    EXPECT_EQ(h.engine->last().output, dir.file(s("out/Audio/wav/song.wav")));
    EXPECT_EQ(contents(dir.file(s("out/Audio/wav/song.wav"))), "new output");

    // Passing true for useSourceDirectory, with mp4 settings, moves the tree below src and uses
    // Video/MP4 instead. The bookkeeping record names that same final path.
    runToEnd(start({ song }, options(false, true), mp4Settings(), true));
    EXPECT_EQ(h.engine->last().output, dir.file(s("src/Video/MP4/song.mp4")));
    EXPECT_EQ(record(0).outputFile, dir.file(s("src/Video/MP4/song.mp4")));

    // Without subfolders, into the source folder itself.
    runToEnd(start({ song }, options(false), wavSettings(), true));
    EXPECT_EQ(h.engine->last().output, dir.file(s("src/song.wav")));
    EXPECT_TRUE(h.errors.isEmpty());
}

// The first of two inputs already has an output while overwriting is off. The batch ends at that
// first file, so the second input never reaches the engine either.
TEST_F(MediaConverterOutputsTest, ExistingOutputWithOverwritingOffFailsAndStaysUntouched)
{
    const QString existing = writeFile(dir.file(s("out/song.wav")), "old output");
    const QFuture<void> batch
        = start({ input(s("song.mp3")), input(s("other.mp3")) }, options(false));
    ASSERT_TRUE(waitFor(batch));

    EXPECT_TRUE(h.engine->calls.empty());
    EXPECT_EQ(h.errors, QStringList { kExistsMessage });
    // The tracker shows the same text as the alert, after a "❌ " prefix.
    EXPECT_EQ(h.converter->enhancedProgressTracker()->statusMessage(), s("❌ ") + kExistsMessage);
    EXPECT_EQ(contents(existing), "old output");
    EXPECT_EQ(record(0).status, FileConversionStatus::failed(kExistsMessage));
}

// Overwriting is on, yet the engine is never handed the existing path.
TEST_F(MediaConverterOutputsTest, ExistingOutputIsReplacedOnlyOnceTheNewOneIsComplete)
{
    const QString existing = writeFile(dir.file(s("out/song.wav")), "old output");
    const QFuture<void> batch = start({ input(s("song.mp3")) }, options(true));
    ASSERT_EQ(h.engine->calls.size(), 1u);

    // The engine writes a hidden file beside the output; the old one stays meanwhile.
    const QString written = h.engine->last().output;
    // The temporary sits in the output's own folder, is named from the output's base name, and
    // keeps the ".wav" extension, so the final rename stays within one folder.
    EXPECT_EQ(QFileInfo(written).path(), dir.file(s("out")));
    EXPECT_TRUE(QFileInfo(written).fileName().startsWith(s(".song_converting_")));
    EXPECT_TRUE(written.endsWith(s(".wav")));
    h.engine->succeed(0, "new output");
    // The engine has reported success, but the batch has not finished; the old content must
    // survive until then.
    EXPECT_EQ(contents(existing), "old output");
    ASSERT_TRUE(waitFor(batch));

    EXPECT_TRUE(h.errors.isEmpty());
    EXPECT_EQ(contents(existing), "new output");
    EXPECT_TRUE(hiddenFiles(dir.file(s("out"))).isEmpty());
    // The record names the final path, not the temporary, and outputSize 10 is the length of "new
    // output".
    EXPECT_EQ(record(0).outputFile, existing);
    EXPECT_EQ(record(0).outputSize, 10);
}

TEST_F(MediaConverterOutputsTest, FailedConversionKeepsTheExistingOutput)
{
    const QString existing = writeFile(dir.file(s("out/song.wav")), "old output");
    const QFuture<void> batch = start({ input(s("song.mp3")) }, options(true));
    // Simulates an engine that left partial data in the temporary before failing. Both the
    // temporary and the untouched original are checked afterwards.
    writeFile(h.engine->last().output, "partial");
    h.engine->fail(0, ConversionError::conversionFailed(s("encoder gave up")));
    ASSERT_TRUE(waitFor(batch));

    EXPECT_EQ(h.errors.size(), 1);
    EXPECT_EQ(contents(existing), "old output");
    EXPECT_TRUE(hiddenFiles(dir.file(s("out"))).isEmpty()) << "the temporary is removed";
}

TEST_F(MediaConverterOutputsTest, AFolderInTheWayIsNeverReplaced)
{
    // Runs once with overwriting off and once with it on, and both runs must refuse the folder
    // with the existing-file message. mkpath on a folder that already exists still succeeds, so
    // the second pass reuses it.
    for (const bool overwrite : { false, true }) {
        h.errors.clear();
        QDir().mkpath(dir.file(s("out/song.wav")));
        const QString inside = writeFile(dir.file(s("out/song.wav/keep.txt")), "keep");
        ASSERT_TRUE(waitFor(start({ input(s("song.mp3")) }, options(overwrite))));

        // The engine is never called and the folder's content survives in both passes.
        EXPECT_EQ(h.errors, QStringList { kExistsMessage }) << "overwrite " << overwrite;
        EXPECT_TRUE(h.engine->calls.empty());
        EXPECT_EQ(contents(inside), "keep");
    }
}

TEST_F(MediaConverterOutputsTest, InPlaceConversionReplacesTheInputThroughATemporary)
{
    const QString take = input(s("take.wav"), "original");
    // Sets an unusual mode on the input, so the permission check after the replacement proves the
    // mode was carried over and not a default.
    ASSERT_EQ(::chmod(QFile::encodeName(take).constData(), 0640), 0);
    const QFuture<void> batch = start({ take }, options(true), wavSettings(), true);
    ASSERT_EQ(h.engine->calls.size(), 1u);

    const QString written = h.engine->last().output;
    // The temporary name must be a dot, the base name, "_converting_", exactly eight uppercase hex
    // digits and the original extension.
    EXPECT_TRUE(QFileInfo(written).fileName().contains(
        QRegularExpression(s("^\\.take_converting_[0-9A-F]{8}\\.wav$"))))
        << written.toStdString();
    EXPECT_TRUE(console.contains(
        s("🔄 Output would overwrite input - using temp file: ") + QFileInfo(written).fileName()));
    h.engine->succeed(0, "converted");
    // The engine has finished, but the input keeps its original bytes until the batch publishes
    // the result.
    EXPECT_EQ(contents(take), "original");
    ASSERT_TRUE(waitFor(batch));

    EXPECT_TRUE(h.errors.isEmpty());
    EXPECT_EQ(contents(take), "converted");
    struct stat st {
    };
    ASSERT_EQ(::stat(QFile::encodeName(take).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u) << "the input's permissions carry over";
    EXPECT_TRUE(hiddenFiles(dir.file(s("src"))).isEmpty());
    EXPECT_EQ(record(0).outputFile, take);
    EXPECT_TRUE(console.contains(s("✅ Replaced original file: take.wav")));
}

// Runs two batches on the same input: one refused up front, and one that fails during conversion.
TEST_F(MediaConverterOutputsTest, InPlaceConversionFailureLeavesTheInputAlone)
{
    const QString take = input(s("take.wav"), "original");

    // Overwriting off: refused like any existing output, before any work.
    ASSERT_TRUE(waitFor(start({ take }, options(false), wavSettings(), true)));
    EXPECT_EQ(h.errors, QStringList { kExistsMessage });
    EXPECT_TRUE(h.engine->calls.empty());

    // Overwriting on, but the conversion fails.
    const QFuture<void> batch = start({ take }, options(true), wavSettings(), true);
    // Partial data in the temporary must not reach the input, and the temporary must be gone
    // afterwards.
    writeFile(h.engine->last().output, "partial");
    h.engine->fail(0, ConversionError::conversionFailed(s("broken")));
    ASSERT_TRUE(waitFor(batch));
    EXPECT_EQ(contents(take), "original");
    EXPECT_TRUE(hiddenFiles(dir.file(s("src"))).isEmpty());
}

// The output folder is a symbolic link to src. The output path's text differs from the input's,
// but both name one file, so the batch must take the in-place path with a temporary.
TEST_F(MediaConverterOutputsTest, OutputReachedThroughALinkedFolderIsStillItsOwnInput)
{
    const QString take = input(s("take.wav"), "original");
    const QString link = dir.file(s("linked"));
    ASSERT_TRUE(QFile::link(dir.file(s("src")), link));

    runToEnd(start({ take }, options(true), wavSettings(), false, link));
    EXPECT_TRUE(h.errors.isEmpty());
    EXPECT_TRUE(console.contains(s("✅ Replaced original file: take.wav")));
    EXPECT_EQ(contents(take), "new output");
    EXPECT_TRUE(hiddenFiles(dir.file(s("src"))).isEmpty());
}

// Overwriting is on, yet the second input may not be destroyed. The refusal happens before any
// engine call, and its message names the threatened path.
TEST_F(MediaConverterOutputsTest, OutputThatWouldBeAnotherInputFailsWithoutTouchingIt)
{
    // in/x.mp3 would become out/x.wav, which is the batch's second input.
    const QString first = input(s("x.mp3"));
    const QString second = writeFile(dir.file(s("out/x.wav")), "second input");
    ASSERT_TRUE(waitFor(start({ first, second }, options(true))));

    ASSERT_EQ(h.errors.size(), 1);
    EXPECT_EQ(h.errors[0],
        s("Conversion failed: The output “x.wav” would replace “") + second
            + s("”, another file of this batch.\n\nTurn on “Include settings in filename”, or "
                "choose a different output folder."));
    EXPECT_TRUE(h.engine->calls.empty());
    EXPECT_EQ(contents(second), "second input");
}

// a.mp3 and b/a.flac both map to out/a.wav. The first one converts, and the second fails because
// the first already wrote that output.
TEST_F(MediaConverterOutputsTest, TwoInputsWithOneOutputNameFailAtTheSecond)
{
    const QString a = writeFile(dir.file(s("a.mp3")), "a");
    QDir().mkpath(dir.file(s("b")));
    const QString b = writeFile(dir.file(s("b/a.flac")), "b");
    const QFuture<void> batch = start({ a, b }, options(true));
    runToEnd(batch);

    ASSERT_EQ(h.errors.size(), 1);
    EXPECT_TRUE(
        h.errors[0].startsWith(s("Conversion failed: The output “a.wav” was already written for “")
            + a + s("” earlier in this batch.")))
        << h.errors[0].toStdString();
    // Only one engine call is made: the second file is refused before conversion, and the first
    // file's output and completed status stay.
    EXPECT_EQ(h.engine->calls.size(), 1u);
    EXPECT_EQ(contents(dir.file(s("out/a.wav"))), "new output");
    EXPECT_EQ(record(0).status.kind(), FileConversionStatus::Kind::completed);
}

// Two cards' clips of one name, 100CANON/MVI_0001.MOV and
// 101CANON/MVI_0001.MOV, with the settings in the name (the default): the
// alert advises what would keep them apart, and nothing about settings.
TEST_F(MediaConverterOutputsTest, TwoClipsOfOneNameAreAdvisedTheSourceFolders)
{
    // Two clips of one name in different folders. Putting the settings in the name cannot separate
    // them, because both use the same settings, so the advice points to the source folders.
    QDir().mkpath(dir.file(s("100CANON")));
    QDir().mkpath(dir.file(s("101CANON")));
    const QString a = writeFile(dir.file(s("100CANON/MVI_0001.MOV")), "a");
    const QString b = writeFile(dir.file(s("101CANON/MVI_0001.MOV")), "b");
    FileOptions o = options(true);
    o.includeSettingsInFilename = true;
    runToEnd(start({ a, b }, o));

    ASSERT_EQ(h.errors.size(), 1);
    EXPECT_TRUE(h.errors[0].endsWith(s("” earlier in this batch.\n\nTurn on “Use source file "
                                       "directory” so that each output is written next to its "
                                       "source, or convert one of the two files on its own into "
                                       "another output folder.")))
        << h.errors[0].toStdString();
    EXPECT_EQ(h.engine->calls.size(), 1u);

    // With each output beside its source, both are written.
    h.errors.clear();
    // With useSourceDirectory on, each output lands beside its own source, so the same two inputs
    // no longer clash.
    runToEnd(start({ a, b }, o, wavSettings(), true));
    EXPECT_TRUE(h.errors.isEmpty());
}

// A drive that ignores case and numbers each spelling apart (exFAT through
// FUSE): two spellings of one output name are one file there, and the batch
// refuses them as it refuses one name on any drive. Where case counts, both
// outputs are written.
TEST_F(MediaConverterOutputsTest, SpellingsOfOneOutputNameAreOneFileWhereTheDriveIgnoresCase)
{
    QDir().mkpath(dir.file(s("d1")));
    QDir().mkpath(dir.file(s("d2")));
    const QString upper = writeFile(dir.file(s("d1/A.wav")), "upper");
    const QString lower = writeFile(dir.file(s("d2/a.wav")), "lower");
    const QDir out(dir.file(s("out")));
    // QDir::Name without IgnoreCase sorts by case, which puts "A.wav" before "a.wav" in the
    // expected list.
    const auto outputs = [&] { return out.entryList(QDir::Files | QDir::Hidden, QDir::Name); };

    // On the test folder's own drive case counts, so both spellings are written as separate files
    // and no error is raised.
    runToEnd(start({ upper, lower }, options(true)));
    EXPECT_TRUE(h.errors.isEmpty());
    EXPECT_EQ(outputs(), (QStringList { s("A.wav"), s("a.wav") }));
    QFile::remove(out.filePath(s("A.wav")));
    QFile::remove(out.filePath(s("a.wav")));

    // Once stick marks out as case-blind, the second input's output "a.wav" clashes with the
    // "A.wav" written for upper. Only upper's file exists afterwards.
    testsupport::RecordingFileSystemCalls stick;
    stick.caseBlindDrive = out.path();
    runToEnd(start({ upper, lower }, options(true)));
    ASSERT_EQ(h.errors.size(), 1);
    EXPECT_EQ(h.errors[0],
        s("Conversion failed: The output “a.wav” was already written for “") + upper
            + s("” earlier in this batch.\n\nTurn on “Use source file directory” so that each "
                "output is written next to its source, or convert one of the two files on its "
                "own into another output folder."));
    EXPECT_EQ(outputs(), QStringList { s("A.wav") });
    EXPECT_EQ(contents(out.filePath(s("A.wav"))), "new output");

    // The output of src/a.wav would be out/A.wav, another input of the batch.
    h.errors.clear();
    // Calls accumulate across batches, so the count is taken here to show that the third batch
    // reaches the engine not at all.
    const size_t callsBefore = h.engine->calls.size();
    // The third batch's second input is out/A.wav, and the first input src/a.wav would become
    // out/a.wav. On the case-blind folder those are one file, so the batch must refuse before
    // converting.
    const QString other = writeFile(out.filePath(s("A.wav")), "second input");
    ASSERT_TRUE(waitFor(start({ input(s("a.wav")), other }, options(true))));
    ASSERT_EQ(h.errors.size(), 1);
    EXPECT_EQ(h.errors[0],
        s("Conversion failed: The output “a.wav” would replace “") + other
            + s("”, another file of this batch.\n\nTurn on “Include settings in filename”, or "
                "choose a different output folder."));
    EXPECT_EQ(h.engine->calls.size(), callsBefore);
    EXPECT_EQ(outputs(), QStringList { s("A.wav") });
    EXPECT_EQ(contents(other), "second input");
}

// The advice for an output that would destroy a file of its own batch names
// only what would avoid it, for each way the options stand.
TEST(OutputPlacementClash, AdviceFitsTheOptions)
{
    testsupport::TempDir dir;
    // Creates an empty file and its parent folders, because plan is given real paths.
    auto file = [&](const char* name) {
        const QString path = dir.file(s(name));
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        return path;
    };
    const QString input = file("in/x.mp3");
    const QString otherInput = file("out/x.wav");
    const QString card100 = file("100CANON/MVI_0001.MOV");
    const QString card101 = file("101CANON/MVI_0001.MOV");
    const QString sameFolderClip = file("100CANON/MVI_0001.MKV");
    const QString written = file("out/MVI_0001.wav");

    const QString sourceFolders = s("Turn on “Use source file directory” so that each output is "
                                    "written next to its source, or convert one of the two files "
                                    "on its own into another output folder.");
    const QString rename = s("Rename one of the two files, or convert one of the two files on its "
                             "own into another output folder.");
    struct Case {
        const char* name;
        QString input;
        QStringList batch;
        QList<WrittenOutput> earlier;
        bool settingsInName;
        bool useSourceDirectory;
        QString advice;
    };
    // Seven ways the options and inputs can stand. The first four are clashes with another input,
    // varying settings-in-name and source folders. The last three are clashes with an earlier
    // output, from clips in two folders or in one folder; for clips of one folder only renaming
    // helps.
    const Case cases[] = {
        { "another input, settings off", input, { input, otherInput }, {}, false, false,
            s("Turn on “Include settings in filename”, or choose a different output folder.") },
        { "another input, settings on", input, { input, otherInput }, {}, true, false,
            s("Choose a different output folder.") },
        { "another input, settings on, source folders", input, { input, otherInput }, {}, true,
            true, s("Turn off “Use source file directory” and choose an output folder.") },
        { "another input, settings off, source folders", input, { input, otherInput }, {}, false,
            true,
            s("Turn on “Include settings in filename”, or turn off “Use source file directory” "
              "and choose an output folder.") },
        { "clips of two folders, settings on", card101, { card100, card101 },
            { { card100, written } }, true, false, sourceFolders },
        { "clips of two folders, settings off", card101, { card100, card101 },
            { { card100, written } }, false, false, sourceFolders },
        { "clips of one folder", sameFolderClip, { card100, sameFolderClip },
            { { card100, written } }, true, false, rename },
    };
    for (const Case& c : cases) {
        FileOptions options;
        options.overwriteExisting = true;
        options.includeSettingsInFilename = c.settingsInName;
        // Cases without earlier outputs aim the output at the other input; the rest aim it at the
        // file already written for card100.
        const QString output = c.earlier.isEmpty() ? otherInput : written;
        try {
            OutputPlacement::plan(c.input, output, OutputFormat::audio(AudioFormat::wav), options,
                c.batch, c.earlier, c.useSourceDirectory);
            // plan must throw OutputClash in every case; reaching this line means it returned.
            ADD_FAILURE() << c.name << ": no clash";
        } catch (const OutputClash& clash) {
            EXPECT_EQ(clash.advice(), c.advice) << c.name;
            // BatchFailure turns the clash into the tracker text, which is the description alone,
            // and the alert, which is the description, a blank line and the advice. No advice may
            // mention conversion settings.
            const BatchFailure failure = BatchFailure::from(std::current_exception());
            EXPECT_EQ(failure.trackerText, clash.description()) << c.name;
            EXPECT_EQ(failure.message, clash.description() + s("\n\n") + c.advice) << c.name;
            EXPECT_FALSE(failure.message.contains(s("conversion settings"))) << c.name;
        }
    }
}

// Listing one input twice is not a clash: both entries are converted, the second replaces the
// first's output with overwriting on, and no temporary remains.
TEST_F(MediaConverterOutputsTest, TheSameInputListedTwiceIsConvertedTwice)
{
    const QString song = input(s("song.mp3"));
    runToEnd(start({ song, song }, options(true)));
    EXPECT_TRUE(h.errors.isEmpty());
    EXPECT_EQ(h.engine->calls.size(), 2u);
    EXPECT_EQ(contents(dir.file(s("out/song.wav"))), "new output");
    EXPECT_TRUE(hiddenFiles(dir.file(s("out"))).isEmpty());
}

TEST_F(MediaConverterOutputsTest, NameTooLongForTheFileSystemFailsBeforeAnyWork)
{
    // A 240-character base name plus the settings appended to it makes the output name too long.
    // This must be refused before any engine call.
    const QString longName = QString(240, QLatin1Char('n')) + s(".mp3");
    FileOptions o = options(false);
    o.includeSettingsInFilename = true;
    ASSERT_TRUE(waitFor(start({ input(longName) }, o)));
    ASSERT_EQ(h.errors.size(), 1);
    EXPECT_TRUE(h.errors[0].startsWith(s("Conversion failed: The output file name is ")))
        << h.errors[0].toStdString();
    EXPECT_TRUE(h.engine->calls.empty());
}

TEST_F(MediaConverterOutputsTest, UnwritableSubfolderFailsWithTheFileSystemsText)
{
    const QString song = input(s("song.mp3"));
    // A plain file named Audio stands where the subfolder tree needs a folder. Creating Audio/wav
    // fails, and the error names "wav" followed by the file system's own text.
    writeFile(dir.file(s("out/Audio")), "a file where a folder should be");
    ASSERT_TRUE(waitFor(start({ song }, options(false, true))));
    ASSERT_EQ(h.errors.size(), 1);
    EXPECT_TRUE(h.errors[0].startsWith(
        s("An unexpected error occurred: Could not create the folder “wav”: ")))
        << h.errors[0].toStdString();
    EXPECT_TRUE(h.engine->calls.empty());
}

} // namespace

// Renames, flushes and the journal's writes wait on the disk, for seconds on
// a slow drive: none of them may run on the thread that draws the window.
TEST_F(MediaConverterOutputsTest, FileWorkNeverRunsOnTheWindowsThread)
{
    // Pointing the recovery journal at a folder makes its writes happen so they can be recorded;
    // the folder is set back to empty at the end.
    auto& journal = platform::foundation::RecoveryJournal::shared();
    journal.setFolder(dir.file(s("config/in-flight")));
    testsupport::RecordingFileSystemCalls calls;

    // In place, over an existing output, and a conversion that fails.
    const QString take = input(s("take.wav"), "original");
    // Three batches follow: an in-place conversion, a replacement of an existing output, and a
    // failed conversion over that same output.
    runToEnd(start({ take }, options(true), wavSettings(), true));
    writeFile(dir.file(s("out/song.wav")), "old output");
    runToEnd(start({ input(s("song.mp3")) }, options(true)));
    const QFuture<void> failing = start({ input(s("song.mp3")) }, options(true));
    // The failing batch's only call is the most recent one, so it is addressed by the last index.
    h.engine->fail(h.engine->calls.size() - 1, ConversionError::conversionFailed(s("broken")));
    ASSERT_TRUE(waitFor(failing));
    settleFileWork();
    EXPECT_EQ(h.errors.size(), 1);
    EXPECT_EQ(contents(take), "new output");
    EXPECT_EQ(contents(dir.file(s("out/song.wav"))), "new output");

    const QStringList texts = calls.texts();
    // Each listed step must appear at least once among the recorded calls, so that the thread
    // check below has calls from each kind of publishing to look at.
    for (const char* step : { "flushData", "flushFile .take_converting_", "flushFolder src",
             "rename .song_converting_", "flushFolder out", "unlink .song_converting_" })
        EXPECT_FALSE(texts.filter(s(step)).isEmpty()) << step;
    QThread* window = QCoreApplication::instance()->thread();
    // Every recorded call must have run on some thread other than the application's main thread.
    for (const auto& call : calls.calls())
        EXPECT_NE(call.thread, window) << call.text.toStdString();
    journal.setFolder(QString());
}

// The in-place replacement and the rename over an existing output: the data
// is on disk before a name changes, the names are flushed after.
TEST_F(MediaConverterOutputsTest, PublishingFlushesTheDataBeforeAndTheFolderAfterTheRenames)
{
    testsupport::RecordingFileSystemCalls calls;
    writeFile(dir.file(s("out/song.wav")), "old output");
    runToEnd(start({ input(s("song.mp3")) }, options(true)));
    // Over an existing output, exactly two such steps are recorded: the temporary's rename, then
    // the output folder's flush.
    QStringList steps = calls.texts().filter(QRegularExpression(s("^(rename|flush)")));
    ASSERT_EQ(steps.size(), 2) << steps.join(s(", ")).toStdString();
    EXPECT_TRUE(steps[0].startsWith(s("rename .song_converting_"))) << steps[0].toStdString();
    EXPECT_EQ(steps[1], s("flushFolder out"));

    // Clearing keeps the first batch's steps out of the in-place checks that follow.
    calls.clear();
    const QString take = input(s("take.wav"), "original");
    runToEnd(start({ take }, options(true), wavSettings(), true));
    // For the in-place case, unlink is also kept. The temporary's data flush must come first and
    // the src folder flush last.
    steps = calls.texts().filter(QRegularExpression(s("^(rename|flush|unlink)")));
    ASSERT_GE(steps.size(), 2) << steps.join(s(", ")).toStdString();
    EXPECT_TRUE(steps.first().startsWith(s("flushFile .take_converting_")))
        << steps.join(s(", ")).toStdString();
    EXPECT_EQ(steps.last(), s("flushFolder src")) << steps.join(s(", ")).toStdString();
    EXPECT_EQ(contents(take), "new output");
}
