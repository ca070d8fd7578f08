// Which drive a folder is on, by the drive's own identity.

#include "platform/foundation/VolumeIdentity.h"

#include "support/TempDir.h"

#include <QDir>

#include <gtest/gtest.h>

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
