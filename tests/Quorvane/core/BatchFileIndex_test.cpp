#include "Quorvane/core/BatchFileIndex.h"

#include "BatchTestSupport.h"
#include "platform/foundation/Console.h"
#include "support/RecordingFileSystemCalls.h"
#include "support/TempDir.h"
#include "support/Utf8String.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace Quorvane;
using namespace batchtests;
using platform::foundation::Console;
using testsupport::s;

// The batch's inputs and earlier outputs are filed once; an existing output
// is compared only with those filed where it is. Whatever names the same
// entry must still be found, also after the batch's own writes have changed
// what a name leads to, and the rest must not be looked at per file.
namespace
{

QString makeFile(const testsupport::TempDir& dir, const QString& name,
    const QByteArray& content = QByteArrayLiteral("x"))
{
    const QString path = dir.file(name);
    QDir().mkpath(QFileInfo(path).path());
    return writeFile(path, content);
}

TEST(BatchFileIndex, EveryNameOfTheEntryIsACandidateAndUnrelatedFilesAreNot)
{
    testsupport::TempDir dir;
    const QString real = makeFile(dir, s("real/x.wav"));
    makeFile(dir, s("real/other.wav"));
    ASSERT_TRUE(QFile::link(dir.file(s("real")), dir.file(s("linked"))));
    ASSERT_TRUE(QFile::link(real, dir.file(s("alias.wav"))));
    ASSERT_EQ(::link(qPrintable(real), qPrintable(dir.file(s("hard.wav")))), 0);
    ASSERT_TRUE(QFile::link(dir.file(s("real/nowhere.wav")), dir.file(s("real/dangling.wav"))));

    const QStringList inputs { real, dir.file(s("linked/x.wav")), dir.file(s("alias.wav")),
        dir.file(s("hard.wav")), dir.file(s("real/other.wav")), dir.file(s("real/later.wav")),
        dir.file(s("linked/dangling.wav")) };
    BatchFileIndex index(inputs, { { dir.file(s("a.mp3")), dir.file(s("real/other.wav")) } });

    struct Case {
        const char* name;
        QString path;
        QStringList candidates; // among others
        QStringList never;
        QList<WrittenOutput> earlier;
    };
    const Case cases[] = {
        { "a file under every name that leads to it; hard links decide later", real,
            { real, dir.file(s("linked/x.wav")), dir.file(s("alias.wav")), dir.file(s("hard.wav")) },
            { dir.file(s("real/other.wav")), dir.file(s("real/later.wav")) }, {} },
        { "through a linked folder", dir.file(s("linked/x.wav")),
            { real, dir.file(s("alias.wav")) }, { dir.file(s("real/other.wav")) }, {} },
        { "an earlier output", dir.file(s("real/other.wav")), { dir.file(s("real/other.wav")) },
            { real }, { { dir.file(s("a.mp3")), dir.file(s("real/other.wav")) } } },
        { "a link to nowhere: the other names of nowhere", dir.file(s("real/dangling.wav")),
            { dir.file(s("linked/dangling.wav")) }, { real }, {} },
    };
    for (const Case& c : cases) {
        const auto found = index.candidatesFor(c.path, BatchFileIndex::identityOf(c.path));
        for (const QString& expected : c.candidates)
            EXPECT_TRUE(found.inputs.contains(expected)) << c.name << ": " << qPrintable(expected);
        for (const QString& unexpected : c.never)
            EXPECT_FALSE(found.inputs.contains(unexpected))
                << c.name << ": " << qPrintable(unexpected);
        ASSERT_EQ(found.earlierOutputs.size(), c.earlier.size()) << c.name;
        for (qsizetype i = 0; i < c.earlier.size(); ++i) {
            EXPECT_EQ(found.earlierOutputs[i].inputPath, c.earlier[i].inputPath) << c.name;
            EXPECT_EQ(found.earlierOutputs[i].outputPath, c.earlier[i].outputPath) << c.name;
        }
    }

    // An input that was not there at the first look, there now.
    const QString later = makeFile(dir, s("real/later.wav"));
    EXPECT_TRUE(index.candidatesFor(later, BatchFileIndex::identityOf(later)).inputs.contains(later));
}

// A file of the batch that the batch's own writes have changed is found as
// it is now: an input replaced in place, a name that an earlier output
// brought into being, an output written twice.
TEST(BatchFileIndex, WhatTheBatchWritesIsFollowed)
{
    testsupport::TempDir dir;
    const QString input = makeFile(dir, s("src/take.wav"), "original");
    const QString link = dir.file(s("links/take link.wav"));
    QDir().mkpath(dir.file(s("links")));
    ASSERT_TRUE(QFile::link(input, link));
    const QString hard = dir.file(s("keep/take.wav"));
    QDir().mkpath(dir.file(s("keep")));
    ASSERT_EQ(::link(qPrintable(input), qPrintable(hard)), 0);
    const QString waiting = dir.file(s("out/new.wav")); // listed, not there yet
    BatchFileIndex index({ input, link, hard, waiting });
    const auto before = BatchFileIndex::identityOf(input);
    index.candidatesFor(input, before); // the first look

    // The input is replaced in place: its name and the link lead to the new
    // file; the hard link keeps the old one.
    const QString temporary = makeFile(dir, s("src/.take_converting_1.wav"), "converted");
    ASSERT_EQ(::rename(qPrintable(temporary), qPrintable(input)), 0);
    index.recordWritten({ input, input }, before);
    const auto now = BatchFileIndex::identityOf(input);
    const auto afterReplacement = index.candidatesFor(input, now);
    EXPECT_TRUE(afterReplacement.inputs.contains(input));
    EXPECT_TRUE(afterReplacement.inputs.contains(link));
    EXPECT_FALSE(afterReplacement.inputs.contains(hard));
    EXPECT_TRUE(index.candidatesFor(hard, before).inputs.contains(hard));

    // Another file's output appears where a listed input was awaited.
    QDir().mkpath(dir.file(s("out")));
    makeFile(dir, s("out/new.wav"));
    index.recordWritten({ dir.file(s("src/new.mp3")), waiting }, std::nullopt);
    const auto written = index.candidatesFor(waiting, BatchFileIndex::identityOf(waiting));
    EXPECT_TRUE(written.inputs.contains(waiting));
    ASSERT_EQ(written.earlierOutputs.size(), 1);
    EXPECT_EQ(written.earlierOutputs[0].inputPath, dir.file(s("src/new.mp3")));
}

class BatchFilesInABatchTest : public ::testing::Test
{
protected:
    BatchFilesInABatchTest()
    {
        QDir().mkpath(dir.file(s("out")));
        QDir().mkpath(dir.file(s("src")));
        h.engine->finishAtOnce = true;
    }

    // Runs a batch into out/ with overwriting on, every file converting.
    void run(const QStringList& files, bool useSourceDirectory = false)
    {
        FileOptions options;
        options.overwriteExisting = true;
        ASSERT_TRUE(waitFor(h.converter->convertFiles(files, wavSettings(), options,
            dir.file(s("out")), {}, AudioLevelTarget::none(), useSourceDirectory, h.onError())));
        settleFileWork();
    }

    testsupport::TempDir dir;
    Console::Capture console;
    BatchHarness h;
};

// The refusals depend on what the earlier files of the batch wrote: each is
// the one the whole list, looked at anew, gives.
TEST_F(BatchFilesInABatchTest, RefusalsFollowWhatEarlierFilesWrote)
{
    // out/a.wav is there from an earlier batch, so the first file files the
    // batch; links/x.wav leads nowhere until the second file writes out/x.wav.
    const QString a = makeFile(dir, s("src/a.mp3"));
    makeFile(dir, s("out/a.wav"), "earlier");
    const QString x = makeFile(dir, s("src/x.mp3"));
    const QString xFlac = makeFile(dir, s("src/x.flac"));
    const QString link = dir.file(s("links/x.wav"));
    QDir().mkpath(dir.file(s("links")));
    ASSERT_TRUE(QFile::link(dir.file(s("out/x.wav")), link));
    run({ a, x, xFlac, link });
    ASSERT_EQ(h.errors.size(), 1);
    EXPECT_TRUE(h.errors[0].startsWith(
        s("Conversion failed: The output “x.wav” would replace “") + link
        + s("”, another file of this batch.")))
        << h.errors[0].toStdString();
    EXPECT_EQ(h.engine->calls.size(), 2u);

    // An input replaced in place, then another file's output on it.
    h.errors.clear();
    const QString take = makeFile(dir, s("src/take.wav"), "original");
    const QString takeMp3 = makeFile(dir, s("src/take.mp3"));
    run({ take, takeMp3 }, true);
    ASSERT_EQ(h.errors.size(), 1);
    EXPECT_TRUE(h.errors[0].startsWith(
        s("Conversion failed: The output “take.wav” would replace “") + take
        + s("”, another file of this batch.")))
        << h.errors[0].toStdString();
    EXPECT_EQ(contents(take), "converted");
}

// A hard link of an existing output is another file: the output is written
// anew under its own name and the link keeps what it held. Listed twice, the
// link's second output replaces its first.
TEST_F(BatchFilesInABatchTest, AHardLinkOfAnOutputIsAnotherFile)
{
    const QString x = makeFile(dir, s("src/x.mp3"));
    const QString output = makeFile(dir, s("out/x.wav"), "earlier");
    const QString kept = dir.file(s("src/kept.wav"));
    ASSERT_EQ(::link(qPrintable(output), qPrintable(kept)), 0);
    run({ kept, x, kept });
    EXPECT_TRUE(h.errors.isEmpty()) << h.errors.join(s("\n")).toStdString();
    EXPECT_EQ(contents(output), "converted");
    EXPECT_EQ(contents(kept), "earlier");
    EXPECT_EQ(contents(dir.file(s("out/kept.wav"))), "converted");
}

// Where the output folder ignores case and numbers each spelling of a name
// apart (exFAT through FUSE), names that differ only in case are one file:
// the same refusals as where the inode numbers tell, converting the first
// time and again over the outputs.
TEST_F(BatchFilesInABatchTest, NamesThatDifferInCaseAreOneFileWhereTheFolderIgnoresCase)
{
    testsupport::RecordingFileSystemCalls stick;
    stick.caseBlindDrive = dir.file(s("out"));
    const QString upper = makeFile(dir, s("d1/A.mp3"));
    const QString lower = makeFile(dir, s("d2/a.mp3"));
    for (const char* round : { "first", "again" }) {
        h.errors.clear();
        run({ upper, lower });
        ASSERT_EQ(h.errors.size(), 1) << round;
        EXPECT_TRUE(h.errors[0].startsWith(s("Conversion failed: The output “a.wav” was already "
                                             "written for “")
            + upper + s("” earlier in this batch.")))
            << round << ": " << h.errors[0].toStdString();
    }
    EXPECT_EQ(QDir(dir.file(s("out"))).entryList(QDir::Files), QStringList { s("A.wav") });

    // An input on the stick under another spelling of an output's name.
    h.errors.clear();
    const QString input = makeFile(dir, s("src/b.mp3"));
    const QString onStick = makeFile(dir, s("out/B.wav"), "kept");
    run({ input, onStick });
    ASSERT_EQ(h.errors.size(), 1);
    EXPECT_TRUE(h.errors[0].startsWith(
        s("Conversion failed: The output “b.wav” would replace “") + onStick
        + s("”, another file of this batch.")))
        << h.errors[0].toStdString();
    EXPECT_EQ(contents(onStick), "kept"); // the batch stops at the refusal
}

// Converting again over the outputs of an earlier batch: the looks at the
// disk per file are the same with a long list as with a short one.
TEST_F(BatchFilesInABatchTest, LooksPerFileDoNotGrowWithTheList)
{
    const auto looksPerFile = [&](int count) {
        QStringList files;
        for (int i = 0; i < count; ++i)
            files << makeFile(dir, s("src/%1-%2.mp3").arg(count).arg(i));
        run(files); // the outputs are there from now on
        testsupport::RecordingFileSystemCalls calls;
        run(files);
        EXPECT_TRUE(h.errors.isEmpty());
        return double(calls.stats().size()) / count;
    };
    const double short_ = looksPerFile(4);
    const double long_ = looksPerFile(64);
    EXPECT_LE(long_, short_) << "short list " << short_ << ", long list " << long_;
}

} // namespace
