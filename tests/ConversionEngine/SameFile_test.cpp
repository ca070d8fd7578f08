#include "ConversionEngine/CaseRule.h"
#include "ConversionEngine/SameFile.h"

#include "support/RecordingFileSystemCalls.h"
#include "support/TempDir.h"
#include "support/Utf8String.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <algorithm>

using namespace ConversionEngine;
using testsupport::s;

namespace
{

QString makeFile(const testsupport::TempDir& dir, const QString& relativePath)
{
    const QString path = dir.file(relativePath);
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("data");
    return path;
}

// A stick whose driver ignores case and numbers each spelling of a path
// apart (exFAT through FUSE), beside a folder of the test's own drive,
// which keeps "A.wav" and "a.wav" apart.
struct CaseBlindStick {
    testsupport::TempDir dir;
    QString stored = makeFile(dir, s("stick/out/A.wav"));
    QString other = makeFile(dir, s("stick/out/B.wav"));
    QString upper = makeFile(dir, s("plain/A.wav"));
    QString lower = makeFile(dir, s("plain/a.wav"));
    testsupport::RecordingFileSystemCalls calls;

    CaseBlindStick()
    {
        calls.caseBlindDrive = dir.file(s("stick"));
        EXPECT_TRUE(QFile::link(stored, dir.file(s("plain/link.wav"))));
    }
    QString file(const char* relativePath) const { return dir.file(s(relativePath)); }
};

} // namespace

// Where a folder ignores case, names that differ only in case are one file,
// whatever inode numbers the driver gives; where it keeps them apart they
// are two.
TEST(SameFile, NamesThatDifferInCaseAreOneFileOnlyWhereTheFolderIgnoresCase)
{
    CaseBlindStick stick;
    struct stat a {
    };
    struct stat b {
    };
    ASSERT_EQ(stick.calls.stat(stick.file("stick/out/A.wav"), a), 0);
    ASSERT_EQ(stick.calls.stat(stick.file("stick/out/a.wav"), b), 0);
    ASSERT_NE(a.st_ino, b.st_ino) << "the double numbers each spelling apart";

    struct Case {
        const char* first;
        const char* second;
        bool sameFile;
    };
    const Case cases[] = {
        { "stick/out/A.wav", "stick/out/a.wav", true },
        { "stick/out/a.wav", "stick/out/A.WAV", true },
        { "stick/OUT/a.wav", "stick/out/A.wav", true }, // the folder spelt otherwise too
        { "plain/link.wav", "stick/out/a.wav", true }, // through a link
        { "stick/out/A.wav", "stick/out/B.wav", false },
        { "stick/out/a.wav", "stick/out/b.wav", false },
        { "plain/A.wav", "plain/a.wav", false }, // two files where case counts
        { "plain/A.wav", "stick/out/a.wav", false },
        { "stick/out/a.wav", "stick/out/a.flac", false }, // nothing there
    };
    for (const Case& c : cases) {
        const QString first = stick.file(c.first);
        const QString second = stick.file(c.second);
        const std::string name = std::string(c.first) + " / " + c.second;
        EXPECT_EQ(isSameFile(first, second), c.sameFile) << name;
        EXPECT_EQ(isSameEntry(first, second), c.sameFile) << name;
        EXPECT_EQ(isSameEntry(second, first), c.sameFile) << name;
        const auto firstIdentity = fileIdentity(first);
        EXPECT_EQ(firstIdentity && firstIdentity == fileIdentity(second), c.sameFile) << name;
    }

    // Names that are not there yet are one where the folder ignores case.
    EXPECT_TRUE(isSameEntry(stick.file("stick/out/new.wav"), stick.file("stick/out/NEW.wav")));
    EXPECT_FALSE(isSameEntry(stick.file("plain/new.wav"), stick.file("plain/NEW.wav")));
    EXPECT_TRUE(isSameEntry(stick.file("plain/new.wav"), stick.file("plain/../plain/new.wav")));
}

// The rule is asked of the drive: what it answers when another spelling of
// a name is looked up.
TEST(SameFile, TheCaseRuleIsLearntFromTheDrive)
{
    CaseBlindStick stick;
    makeFile(stick.dir, s("plain/a.WAV"));
    EXPECT_EQ(caseRuleOf(stick.file("stick/out"), s("A.wav")), CaseRule::ignoredInodePerSpelling);
    EXPECT_EQ(caseRuleOf(stick.file("stick/out"), s("a.wav")), CaseRule::ignoredInodePerSpelling);
    EXPECT_EQ(caseRuleOf(stick.file("stick/out")), CaseRule::ignoredInodePerSpelling);
    // A.wav and a.WAV are both there, and are two files: each spelling is its own.
    EXPECT_EQ(caseRuleOf(stick.file("plain"), s("A.wav")), CaseRule::exact);
    EXPECT_EQ(caseRuleOf(stick.file("plain"), s("link.wav")), CaseRule::exact);
    EXPECT_EQ(caseRuleOf(stick.file("plain")), CaseRule::exact);
    // Nothing to learn from: no letters, or no such name.
    makeFile(stick.dir, s("digits/2024"));
    EXPECT_EQ(caseRuleOf(stick.file("digits"), s("2024")), std::nullopt);
    EXPECT_EQ(caseRuleOf(stick.file("digits")), std::nullopt);
    EXPECT_EQ(caseRuleOf(stick.file("plain"), s("gone.wav")), std::nullopt);
    EXPECT_FALSE(givesInodePerSpelling(0, stick.file("plain/gone.wav")));

    struct stat info {
    };
    ASSERT_EQ(stick.calls.stat(stick.file("stick/out/A.wav"), info), 0);
    EXPECT_TRUE(givesInodePerSpelling(info.st_dev, stick.file("stick/out/a.wav")));
    ASSERT_EQ(stick.calls.stat(stick.file("plain/a.wav"), info), 0);
    EXPECT_FALSE(givesInodePerSpelling(info.st_dev, stick.file("plain/a.wav")));
}

// A batch compares every output with a long list: while a memory lives the
// drive is asked its rule once, and each path costs one look.
TEST(SameFile, TheRuleIsAskedOncePerBatchNotPerFile)
{
    CaseBlindStick stick;
    QStringList onStick;
    QStringList plain;
    for (int i = 0; i < 40; ++i) {
        onStick << makeFile(stick.dir, QStringLiteral("stick/out/take%1.wav").arg(i));
        plain << makeFile(stick.dir, QStringLiteral("plain/take%1.wav").arg(i));
    }
    const auto looks = [&](const QStringList& paths, const QString& one) {
        stick.calls.clear();
        const auto identity = fileIdentity(one);
        const auto same = std::count_if(paths.begin(), paths.end(),
            [&](const QString& path) { return fileIdentity(path) == identity; });
        EXPECT_EQ(same, 1);
        return stick.calls.stats().size();
    };

    const CaseRuleMemory memory;
    const size_t first = looks(plain, plain.at(7));
    EXPECT_LE(looks(plain, plain.at(7)), plain.size() + 1) << "first: " << first;
    looks(onStick, stick.file("stick/out/TAKE7.WAV"));
    // On the stick a path's identity is its folded path: the look and the
    // path's resolution, no more.
    EXPECT_LE(looks(onStick, stick.file("stick/out/TAKE7.WAV")), 2 * (onStick.size() + 1));
}
