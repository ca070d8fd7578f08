/*
 * Checks FileProbe's four path queries against real files in a temporary folder, then shows that
 * they go through the installed file system calls. While a RecordingFileSystemCalls double is
 * alive it answers them, and once it is destroyed the real file system answers again.
 */
#include "platform/foundation/FileProbe.h"
#include "support/RecordingFileSystemCalls.h"
#include "support/TempDir.h"

#include <QFile>

#include <gtest/gtest.h>

#include <cerrno>
#include <unistd.h>

using namespace platform::foundation;

namespace
{

// The four answers expected for one path, in the order expectProbe checks them.
struct Expected {
    bool exists, isDirectory, isReadable, isWritable;
};

void expectProbe(const QString& path, Expected expected)
{
    // Names the path in any failure, since each test probes several paths through this helper.
    SCOPED_TRACE(path.toStdString());
    EXPECT_EQ(FileProbe::exists(path), expected.exists);
    EXPECT_EQ(FileProbe::isDirectory(path), expected.isDirectory);
    EXPECT_EQ(FileProbe::isReadable(path), expected.isReadable);
    EXPECT_EQ(FileProbe::isWritable(path), expected.isWritable);
}

} // namespace

TEST(FileProbe, DefaultAnswersFromTheFileSystem)
{
    testsupport::TempDir dir;
    const QString file = dir.file(QStringLiteral("clip with space ü.mov"));
    QFile created(file);
    ASSERT_TRUE(created.open(QIODevice::WriteOnly));
    created.close();
    ASSERT_EQ(::symlink(QFile::encodeName(dir.file(QStringLiteral("gone"))).constData(),
                  QFile::encodeName(dir.file(QStringLiteral("dangling"))).constData()),
        0);

    expectProbe(file, { true, false, true, true });
    expectProbe(dir.path(), { true, true, true, true });
    expectProbe(dir.file(QStringLiteral("missing.mov")), { false, false, false, false });
    // A symlink whose target is missing reads as not existing, so the probe follows links rather
    // than looking at the link itself.
    expectProbe(dir.file(QStringLiteral("dangling")), { false, false, false, false });
    expectProbe(QString(), { false, false, false, false });

    if (::geteuid() != 0) { // root may read and write anything
        // Only owner bits are left, so read-only leaves isWritable false and write-only leaves
        // isReadable false.
        QFile::setPermissions(file, QFileDevice::ReadOwner);
        expectProbe(file, { true, false, true, false });
        QFile::setPermissions(file, QFileDevice::WriteOwner);
        expectProbe(file, { true, false, false, true });
    }
}

// The checks go through the file system calls: a double there that refuses
// access, as a locked-down folder would, is heard while it is installed.
TEST(FileProbe, SubstituteIsUsedUntilCleared)
{
    testsupport::TempDir dir;
    {
        testsupport::RecordingFileSystemCalls denying;
        // Only the access check for this folder is refused; existence and the directory answer
        // still come out true.
        denying.accessAnswers[dir.path()] = EACCES;
        expectProbe(dir.path(), { true, true, false, false });
        EXPECT_EQ(denying.stats().size(), 4u);
    }
    // Once the double's scope has ended, the same folder is readable and writable again.
    expectProbe(dir.path(), { true, true, true, true });
}
