#pragma once

#include <QByteArray>
#include <QString>

#include <optional>
#include <sys/types.h>

namespace platform::foundation
{

// Which drive a folder is on, by the drive's own identity. A folder's device
// number and inode do not tell two drives mounted in turn at one folder
// apart (two USB sticks in one port get the same device number, every ext4
// root is inode 2, FAT and exFAT roots have a fixed one): the file system's
// UUID or serial does, and it also finds the drive again when it comes
// back as another device (sdc1 where it was sdb1), maybe at another mount
// point. Behind a table of its own so that tests can play drives that are
// swapped under a folder or come back elsewhere; the disk and the mount
// table are read through the file-system calls in use.
class VolumeIdentities
{
public:
    virtual ~VolumeIdentities() = default;

    // The identity of the drive that holds the folder `folder`: "uuid:" and
    // the UUID or serial the system names the file system by (udev's
    // by-uuid links: an ext4 or btrfs UUID, a FAT or exFAT serial), else
    // "fsid:" and statfs's file system id; empty when neither is known (a
    // FUSE drive reports an id of 0).
    virtual QString of(const QString& folder);

    // The folder `folder` as a path from the root of the drive that holds it
    // ("/" for its root, "/music" below it): what still finds it when the
    // drive comes back at another device node or mount point. Empty when the
    // mount table does not show where that drive is mounted.
    virtual QString pathOnVolume(const QString& folder);

    // Where the folder `pathOnVolume` of the drive whose identity is
    // `identity` is now: that path through a place the drive is mounted at
    // now, the first at which it is a folder. Only a drive's own mounts are
    // considered, those whose source is a block device node, and each is
    // known by that node alone (the mount table and the by-uuid links):
    // no other mount is ever looked at (a network share, a FUSE server
    // mounting a folder: one that stalls would hold this up), and of a
    // drive's mounts only the folder looked for is. Empty when that drive
    // is not mounted now or shows no such folder.
    virtual QString folderNow(const QString& identity, const QString& pathOnVolume);

    // The mount point of the mount that holds `path` by the mount table
    // alone (the last one mounted over it; paths are taken as written, no
    // link is followed and nothing on a drive is looked at). Empty when the
    // table cannot be read.
    QString mountPointHolding(const QString& path) const;

    // The table in use: the real system unless a test has installed its own.
    // Never destroyed: the recovery thread may still ask while the program
    // exits.
    static VolumeIdentities& current();

protected:
    // The identity of the drive whose device node is the mount source
    // `source`, by the by-uuid links alone: none when `source` is not a
    // block device node in /dev (a share, a FUSE server's folder: nothing
    // is looked at then), empty when no link names that device.
    virtual std::optional<QString> ofDeviceNode(const QString& source);
    // Where udev names block devices by file system UUID.
    virtual QString byUuidFolder() const;
    // The mount table of this process (the file-system calls' in use).
    virtual QByteArray mountInfo() const;
};

// Installs `identities` for as long as it lives (tests only; one at a time).
class ScopedVolumeIdentities
{
public:
    explicit ScopedVolumeIdentities(VolumeIdentities& identities);
    ~ScopedVolumeIdentities();
    ScopedVolumeIdentities(const ScopedVolumeIdentities&) = delete;
    ScopedVolumeIdentities& operator=(const ScopedVolumeIdentities&) = delete;

private:
    VolumeIdentities* previous_;
};

// The mount source (for a drive, its device node) of the file system whose
// device number is `device`, from the text of /proc/self/mountinfo; empty
// when none is listed.
QString mountSourceOf(const QByteArray& mountInfo, dev_t device);

} // namespace platform::foundation
