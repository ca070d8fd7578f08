// The one move that never replaces: its fallbacks on drives without the
// no-replace rename, and without hard links (FAT, exFAT, FUSE, shares).

#include "platform/foundation/FileSystem.h"

#include "support/FileContents.h"
#include "support/RecordingFileSystemCalls.h"
#include "support/TempDir.h"
#include "support/Utf8String.h"

#include <QFile>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

using platform::foundation::FileSystem::moveNoReplace;

using testsupport::readFile;
using testsupport::writeFile;

namespace
{

using testsupport::s;

} // namespace

TEST(MoveNoReplace, FallsBackOnEveryAnswerOfADriveThatLacksTheRenameOrLinks)
{
    struct Case {
        int renameError; // what the no-replace rename answers
        int linkError; // 0: links work
        const char* finalStep; // the call that gave the file its new name
    };
    const Case cases[] = {
        { EINVAL, 0, "link" },
        { ENOSYS, 0, "link" },
        { ENOTSUP, 0, "link" },
        { EOPNOTSUPP, 0, "link" },
        { EPERM, 0, "link" },
        // A FUSE loopback: no such rename and link() answers ENOSYS.
        { EINVAL, ENOSYS, "rename" },
        { ENOSYS, ENOSYS, "rename" },
        { EINVAL, EPERM, "rename" },
        { EINVAL, EOPNOTSUPP, "rename" },
        { ENOTSUP, ENOTSUP, "rename" },
        { EPERM, EINVAL, "rename" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(std::strerror(c.renameError)) + " / "
            + (c.linkError ? std::strerror(c.linkError) : "links work"));
        testsupport::TempDir dir;
        const QString from = dir.file(s(".a.part")), to = dir.file(s("a.wav")),
                      taken = dir.file(s("b.wav"));
        writeFile(from, "new");
        writeFile(taken, "someone else's");
        testsupport::RecordingFileSystemCalls calls;
        calls.failing[s("renameNoReplace")] = c.renameError;
        if (c.linkError)
            calls.failing[s("link")] = c.linkError;

        // A taken name is refused on every path, and nothing moves.
        EXPECT_EQ(moveNoReplace(from, taken), EEXIST);
        EXPECT_EQ(readFile(taken), QByteArray("someone else's"));
        EXPECT_EQ(readFile(from), QByteArray("new"));

        calls.clear();
        EXPECT_EQ(moveNoReplace(from, to), 0);
        EXPECT_EQ(readFile(to), QByteArray("new"));
        EXPECT_FALSE(QFile::exists(from));
        EXPECT_TRUE(calls.texts().contains(s(c.finalStep) + s(" .a.part a.wav")))
            << calls.texts().join(s(", ")).toStdString();
    }
}

TEST(MoveNoReplace, ARealFailureIsReportedWithoutTryingOtherWays)
{
    testsupport::TempDir dir;
    const QString from = dir.file(s("a")), to = dir.file(s("b"));
    writeFile(from, "A");
    testsupport::RecordingFileSystemCalls calls;
    for (const int error : { EACCES, EROFS, ENOSPC, EXDEV }) {
        calls.clear();
        calls.failing[s("renameNoReplace")] = error;
        EXPECT_EQ(moveNoReplace(from, to), error);
        EXPECT_EQ(calls.texts(), QStringList { s("renameNoReplace a b") });
    }
    EXPECT_EQ(readFile(from), QByteArray("A"));
    EXPECT_FALSE(QFile::exists(to));
}

// A NUL ends a path for the system: a call given "a\0b" would act on "a".
// Every call refuses such a path whole and touches nothing.
TEST(FileSystemCalls, APathWithANulIsRefusedWhole)
{
    testsupport::TempDir dir;
    const QString kept = dir.file(s("kept"));
    const QString other = dir.file(s("other"));
    writeFile(kept, "the user's file");
    const QString withNul = kept + QChar(0) + s(".abcdef.part");
    platform::foundation::FileSystemCalls calls;
    struct stat info {
    };

    EXPECT_EQ(calls.unlink(withNul), EINVAL);
    EXPECT_EQ(calls.lstat(withNul, info), EINVAL);
    EXPECT_EQ(calls.stat(withNul, info), EINVAL);
    EXPECT_EQ(calls.rename(withNul, other), EINVAL);
    EXPECT_EQ(calls.renameNoReplace(withNul, other), EINVAL);
    EXPECT_EQ(calls.link(withNul, other), EINVAL);
    EXPECT_EQ(calls.rename(other, withNul), EINVAL);
    EXPECT_EQ(calls.flushFile(withNul), EINVAL);
    EXPECT_EQ(moveNoReplace(withNul, other), EINVAL);
    EXPECT_FALSE(platform::foundation::FileSystem::exists(withNul));
    EXPECT_FALSE(platform::foundation::FileSystem::systemPath(withNul).has_value());

    EXPECT_EQ(readFile(kept), QByteArray("the user's file"));
    EXPECT_FALSE(QFile::exists(other));
    // Any other byte is part of a name and reaches the system as it is.
    const QString tab = dir.file(s("a\tb\nc"));
    writeFile(tab, "x");
    EXPECT_EQ(calls.unlink(tab), 0);
    EXPECT_FALSE(QFile::exists(tab));
}
