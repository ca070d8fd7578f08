#include "platform/foundation/VolumeIdentity.h"

#include "platform/foundation/FileSystem.h"

#include <QDir>
#include <QFile>

#include <atomic>
#include <dirent.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <vector>

namespace platform::foundation
{

namespace
{

std::atomic<VolumeIdentities*> installed { nullptr };

// The name of the by-uuid link that leads to the block device `device`.
QString uuidOf(const QString& byUuidFolder, dev_t device)
{
    const auto folder = FileSystem::systemPath(byUuidFolder);
    DIR* dir = folder ? ::opendir(folder->constData()) : nullptr;
    if (!dir)
        return {};
    QString found;
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name.startsWith('.'))
            continue;
        struct stat info {
        };
        if (FileSystemCalls::current().stat(
                byUuidFolder + QLatin1Char('/') + QFile::decodeName(name), info)
                == 0
            && S_ISBLK(info.st_mode) && info.st_rdev == device) {
            found = QFile::decodeName(name);
            break;
        }
    }
    ::closedir(dir);
    return found;
}

// A mount table field with its octal escapes ("\040" for a space) undone.
QByteArray unescaped(const QByteArray& field)
{
    QByteArray text;
    for (qsizetype i = 0; i < field.size(); ++i) {
        if (field.at(i) == '\\' && i + 3 < field.size()) {
            bool ok = false;
            const int value = field.mid(i + 1, 3).toInt(&ok, 8);
            if (ok) {
                text += char(value);
                i += 3;
                continue;
            }
        }
        text += field.at(i);
    }
    return text;
}

// One line of the mount table.
struct Mount {
    QByteArray device; // "major:minor"
    QString root; // the drive's folder shown there
    QString mountPoint;
    QString source; // for a drive, its device node
};

std::vector<Mount> mountsIn(const QByteArray& mountInfo)
{
    std::vector<Mount> mounts;
    for (const QByteArray& line : mountInfo.split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() < 5)
            continue;
        // After the optional fields: "-", the file system type, the source.
        const qsizetype separator = fields.indexOf("-", 6);
        if (separator < 0 || separator + 2 >= fields.size())
            continue;
        mounts.push_back({ fields.at(2), QFile::decodeName(unescaped(fields.at(3))),
            QFile::decodeName(unescaped(fields.at(4))),
            QFile::decodeName(unescaped(fields.at(separator + 2))) });
    }
    return mounts;
}

QByteArray deviceText(dev_t device)
{
    return QByteArray::number(major(device)) + ':' + QByteArray::number(minor(device));
}

// Whether `path` is `folder` or lies below it.
bool isWithin(const QString& path, const QString& folder)
{
    return folder == QStringLiteral("/") || path == folder
        || path.startsWith(folder + QLatin1Char('/'));
}

// `path`, which lies within `folder`, from there on: "" for the folder itself.
QString below(const QString& path, const QString& folder)
{
    return folder == QStringLiteral("/") ? path : path.mid(folder.size());
}

bool isFolder(const QString& path)
{
    struct stat info {
    };
    return FileSystemCalls::current().stat(path, info) == 0 && S_ISDIR(info.st_mode);
}

} // namespace

QString mountSourceOf(const QByteArray& mountInfo, dev_t device)
{
    const QByteArray wanted = deviceText(device);
    for (const Mount& mount : mountsIn(mountInfo))
        if (mount.device == wanted)
            return mount.source;
    return {};
}

QString VolumeIdentities::of(const QString& folder)
{
    FileSystemCalls& calls = FileSystemCalls::current();
    struct stat info {
    };
    if (calls.stat(folder, info) != 0)
        return {};
    if (const QString uuid = uuidOf(byUuidFolder(), info.st_dev); !uuid.isEmpty())
        return QStringLiteral("uuid:") + uuid;
    // Some file systems (btrfs, FUSE's exFAT) give their files a device
    // number of their own: the mount table names the drive they are on.
    if (const auto drive = ofDeviceNode(mountSourceOf(mountInfo(), info.st_dev));
        drive && !drive->isEmpty())
        return *drive;
    // Without udev: the file system's own id. ext4 and btrfs derive it from
    // their UUID; FAT and exFAT only from the device number.
    struct statfs fs {
    };
    if (calls.statfs(folder, fs) != 0)
        return {};
    const quint64 id = (quint64(quint32(fs.f_fsid.__val[0])) << 32) | quint32(fs.f_fsid.__val[1]);
    if (id == 0)
        return {};
    return QStringLiteral("fsid:") + QString::number(id, 16);
}

QString VolumeIdentities::pathOnVolume(const QString& folder)
{
    FileSystemCalls& calls = FileSystemCalls::current();
    const QString canonical = calls.canonicalPath(folder);
    struct stat info {
    };
    if (canonical.isEmpty() || calls.stat(canonical, info) != 0)
        return {};
    // The innermost mount of that drive the folder lies in; of two at one
    // place, the later covers the earlier.
    const QByteArray device = deviceText(info.st_dev);
    const Mount* found = nullptr;
    const std::vector<Mount> mounts = mountsIn(mountInfo());
    for (const Mount& mount : mounts)
        if (mount.device == device && isWithin(canonical, mount.mountPoint)
            && (!found || mount.mountPoint.size() >= found->mountPoint.size()))
            found = &mount;
    if (!found || !found->root.startsWith(QLatin1Char('/')))
        return {};
    return QDir::cleanPath(found->root + QLatin1Char('/') + below(canonical, found->mountPoint));
}

QString VolumeIdentities::folderNow(const QString& identity, const QString& pathOnVolume)
{
    if (identity.isEmpty() || !pathOnVolume.startsWith(QLatin1Char('/')))
        return {};
    for (const Mount& mount : mountsIn(mountInfo())) {
        if (!isWithin(pathOnVolume, mount.root) || !mount.mountPoint.startsWith(QLatin1Char('/')))
            continue;
        std::optional<QString> drive = ofDeviceNode(mount.source);
        if (!drive)
            continue; // not a drive's own mount
        // Without udev a drive is known by its file system's id alone, which
        // only the drive itself can tell.
        if (drive->isEmpty() && identity.startsWith(QLatin1String("fsid:")))
            drive = of(mount.mountPoint);
        if (*drive != identity)
            continue;
        const QString folder = QDir::cleanPath(
            mount.mountPoint + QLatin1Char('/') + below(pathOnVolume, mount.root));
        if (isFolder(folder))
            return folder;
    }
    return {};
}

std::optional<QString> VolumeIdentities::ofDeviceNode(const QString& source)
{
    // A node in /dev is on the system's device file system, never on a drive.
    if (!QDir::cleanPath(source).startsWith(QLatin1String("/dev/")))
        return std::nullopt;
    struct stat node {
    };
    if (FileSystemCalls::current().stat(source, node) != 0 || !S_ISBLK(node.st_mode))
        return std::nullopt;
    const QString uuid = uuidOf(byUuidFolder(), node.st_rdev);
    return uuid.isEmpty() ? QString() : QStringLiteral("uuid:") + uuid;
}

QString VolumeIdentities::mountPointHolding(const QString& path) const
{
    // Later lines of the table are mounted over earlier ones.
    QString holding;
    for (const Mount& mount : mountsIn(mountInfo())) {
        if (mount.mountPoint.startsWith(QLatin1Char('/')) && isWithin(path, mount.mountPoint))
            holding = mount.mountPoint;
    }
    return holding;
}

QString VolumeIdentities::byUuidFolder() const
{
    return QStringLiteral("/dev/disk/by-uuid");
}

QByteArray VolumeIdentities::mountInfo() const
{
    return FileSystemCalls::current().mountTable();
}

VolumeIdentities& VolumeIdentities::current()
{
    static auto* system = new VolumeIdentities;
    VolumeIdentities* identities = installed.load(std::memory_order_acquire);
    return identities ? *identities : *system;
}

ScopedVolumeIdentities::ScopedVolumeIdentities(VolumeIdentities& identities)
    : previous_(installed.exchange(&identities))
{
}

ScopedVolumeIdentities::~ScopedVolumeIdentities()
{
    installed.store(previous_);
}

} // namespace platform::foundation
