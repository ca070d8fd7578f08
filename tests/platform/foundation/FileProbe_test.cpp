#include "platform/foundation/FileProbe.h"
#include "support/TempDir.h"

#include <QFile>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace platform::foundation;

namespace
{

struct Expected {
    bool exists, isDirectory, isReadable, isWritable;
};

void expectProbe(const FileProbe& probe, const QString& path, Expected expected)
{
    SCOPED_TRACE(path.toStdString());
    EXPECT_EQ(probe.exists(path), expected.exists);
    EXPECT_EQ(probe.isDirectory(path), expected.isDirectory);
    EXPECT_EQ(probe.isReadable(path), expected.isReadable);
    EXPECT_EQ(probe.isWritable(path), expected.isWritable);
}

// Says no to everything, as a locked-down file system would.
class DenyingProbe final : public FileProbe
{
public:
    bool exists(const QString&) const override { return true; }
    bool isDirectory(const QString&) const override { return false; }
    bool isReadable(const QString&) const override { return false; }
    bool isWritable(const QString&) const override { return false; }
};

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

    const FileProbe& probe = FileProbe::current();
    expectProbe(probe, file, { true, false, true, true });
    expectProbe(probe, dir.path(), { true, true, true, true });
    expectProbe(probe, dir.file(QStringLiteral("missing.mov")), { false, false, false, false });
    expectProbe(probe, dir.file(QStringLiteral("dangling")), { false, false, false, false });
    expectProbe(probe, QString(), { false, false, false, false });

    if (::geteuid() != 0) { // root may read and write anything
        QFile::setPermissions(file, QFileDevice::ReadOwner);
        expectProbe(probe, file, { true, false, true, false });
        QFile::setPermissions(file, QFileDevice::WriteOwner);
        expectProbe(probe, file, { true, false, false, true });
    }
}

TEST(FileProbe, SubstituteIsUsedUntilCleared)
{
    testsupport::TempDir dir;
    const DenyingProbe denying;
    FileProbe::setCurrentForTesting(&denying);
    EXPECT_EQ(&FileProbe::current(), &denying);
    expectProbe(FileProbe::current(), dir.path(), { true, false, false, false });

    FileProbe::setCurrentForTesting(nullptr);
    EXPECT_NE(&FileProbe::current(), &denying);
    expectProbe(FileProbe::current(), dir.path(), { true, true, true, true });
}
