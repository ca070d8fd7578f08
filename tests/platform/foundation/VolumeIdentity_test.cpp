// Which drive a folder is on, by the drive's own identity.

#include "platform/foundation/VolumeIdentity.h"

#include "support/RecordingFileSystemCalls.h"
#include "support/TempDir.h"

#include <QDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>

using platform::foundation::mountSourceOf;
using platform::foundation::VolumeIdentities;

TEST(VolumeIdentity, TheMountTableNamesTheDriveOfADeviceNumber)
{
    const QByteArray table = "22 1 0:21 / /sys rw,relatime - sysfs sysfs rw\n"
                             "36 35 0:45 / /home rw shared:1 - btrfs /dev/sda2 rw,ssd\n"
                             "37 35 8:17 / /media/u/MY\\040STICK rw,nosuid shared:7 master:2 - "
                             "vfat /dev/sdb1 rw,fmask=0022\n"
                             "38 35 8:33 / /media/u/a\\040b rw - exfat /dev/my\\040disk rw\n";
    struct Case {
        dev_t device;
        const char* source;
    };
    const Case cases[] = {
        { makedev(0, 45), "/dev/sda2" },
        { makedev(8, 17), "/dev/sdb1" }, // past two optional fields
        { makedev(8, 33), "/dev/my disk" }, // an escaped space
        { makedev(8, 18), "" }, // not mounted
    };
    for (const Case& c : cases)
        EXPECT_EQ(mountSourceOf(table, c.device), QString::fromUtf8(c.source)) << c.source;
}

TEST(VolumeIdentity, AFolderOnThisSystemHasAStableIdentity)
{
    testsupport::TempDir dir;
    ASSERT_TRUE(QDir().mkpath(dir.file(QStringLiteral("sub"))));
    VolumeIdentities& identities = VolumeIdentities::current();
    const QString identity = identities.of(dir.path());
    ASSERT_FALSE(identity.isEmpty());
    EXPECT_TRUE(identity.startsWith(QStringLiteral("uuid:"))
        || identity.startsWith(QStringLiteral("fsid:")))
        << identity.toStdString();
    EXPECT_EQ(identities.of(dir.file(QStringLiteral("sub"))), identity); // the same drive
    EXPECT_TRUE(identities.of(dir.file(QStringLiteral("missing"))).isEmpty());
    EXPECT_TRUE(identities.of(dir.path() + QChar(0) + QStringLiteral("x")).isEmpty());
}

namespace
{

// One drive, the device node /dev/sdb1, known by its identity; every other
// node is the system's. The folders whose file system's id it was asked.
class OneStick final : public VolumeIdentities
{
public:
    QString byUuid = QStringLiteral("uuid:1234-ABCD"); // empty: udev names no drive
    QStringList mountPoints; // where its file system's id is read
    QStringList asked;
    QString of(const QString& folder) override
    {
        asked << folder;
        for (const QString& point : mountPoints)
            if (folder == point || folder.startsWith(point + QLatin1Char('/')))
                return QStringLiteral("fsid:77");
        return QStringLiteral("fsid:1");
    }
    std::optional<QString> ofDeviceNode(const QString& source) override
    {
        if (source == QStringLiteral("/dev/sdb1"))
            return byUuid;
        return VolumeIdentities::ofDeviceNode(source);
    }

private:
    platform::foundation::ScopedVolumeIdentities scope_ { *this };
};

} // namespace

// A folder is recorded by its path from the root of its drive, and found
// again through wherever that drive is mounted now: its whole (the root
// shown there is "/") or a folder of it bound elsewhere. Only a drive's own
// mounts are asked, by their device node: a network share, a CIFS share and
// a FUSE server that mounts a folder are never looked at (one that stalls
// would hold the recovery up), nor are their sources.
TEST(VolumeIdentity, ADrivesFolderIsFoundAgainByItsPathOnTheDrive)
{
    testsupport::TempDir dir;
    const QString root = QFileInfo(dir.path()).canonicalFilePath();
    for (const char* folder : { "/stick/music/live", "/bound/live", "/net/music/live",
             "/fused/music/live", "/share/music/live", "/srv-music" })
        ASSERT_TRUE(QDir().mkpath(root + QString::fromUtf8(folder)));
    struct stat info {
    };
    ASSERT_EQ(::stat(QFile::encodeName(root).constData(), &info), 0);
    const QByteArray device
        = QByteArray::number(major(info.st_dev)) + ':' + QByteArray::number(minor(info.st_dev));
    const QByteArray at = QFile::encodeName(root);
    const QByteArray stickLine
        = "40 1 " + device + " / " + at + "/stick rw shared:7 - vfat /dev/sdb1 rw\n";
    const QByteArray others = "41 1 " + device + " /music " + at + "/bound rw - vfat /dev/sdb1 rw\n"
        + "42 1 0:99 / " + at + "/net rw - nfs server:/share rw\n" + "43 1 0:98 / " + at
        + "/fused rw - fuse.bindfs " + at + "/srv-music rw\n" + "44 1 0:97 / " + at
        + "/share rw - cifs //server/share rw\n";
    testsupport::RecordingFileSystemCalls system;
    system.mounts = stickLine + others;
    OneStick stick;

    struct Case {
        const char* folder;
        const char* onVolume;
    };
    for (const Case& c : { Case { "/stick", "/" }, Case { "/stick/music/live", "/music/live" },
             Case { "/bound", "/music" }, Case { "/bound/live", "/music/live" } })
        EXPECT_EQ(
            stick.pathOnVolume(root + QString::fromUtf8(c.folder)), QString::fromUtf8(c.onVolume))
            << c.folder;
    EXPECT_TRUE(stick.pathOnVolume(root + QStringLiteral("/missing")).isEmpty());

    system.clear();
    EXPECT_EQ(stick.folderNow(QStringLiteral("uuid:1234-ABCD"), QStringLiteral("/music/live")),
        root + QStringLiteral("/stick/music/live"));
    // Only through the bound folder.
    system.mounts = others;
    EXPECT_EQ(stick.folderNow(QStringLiteral("uuid:1234-ABCD"), QStringLiteral("/music/live")),
        root + QStringLiteral("/bound/live"));
    EXPECT_TRUE(
        stick.folderNow(QStringLiteral("uuid:1234-ABCD"), QStringLiteral("/photos")).isEmpty());
    EXPECT_TRUE(
        stick.folderNow(QStringLiteral("uuid:5678-EF01"), QStringLiteral("/music")).isEmpty());
    // Without udev, the drive's own mounts are asked for their file
    // system's id; still no other.
    stick.byUuid.clear();
    stick.mountPoints = QStringList { root + QStringLiteral("/stick") };
    system.mounts = stickLine + others;
    EXPECT_EQ(stick.folderNow(QStringLiteral("fsid:77"), QStringLiteral("/music/live")),
        root + QStringLiteral("/stick/music/live"));

    for (const char* never : { "/net", "/fused", "/share", "/srv-music" }) {
        const QString path = root + QString::fromUtf8(never);
        EXPECT_FALSE(stick.asked.contains(path)) << never;
        for (const auto& call : system.stats())
            EXPECT_FALSE(call.text.endsWith(QLatin1Char(' ') + QFileInfo(path).fileName()))
                << call.text.toStdString();
    }
}
