#include "platform/foundation/VolumeIdentity.h"

#include "platform/foundation/FileSystem.h"

#include <QFile>

#include <atomic>
#include <dirent.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>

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
        if (::stat((*folder + '/' + name).constData(), &info) == 0 && S_ISBLK(info.st_mode)
            && info.st_rdev == device) {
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

} // namespace

QString mountSourceOf(const QByteArray& mountInfo, dev_t device)
{
    const QByteArray wanted
        = QByteArray::number(major(device)) + ':' + QByteArray::number(minor(device));
    for (const QByteArray& line : mountInfo.split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() < 3 || fields.at(2) != wanted)
            continue;
        // After the optional fields: "-", the file system type, the source.
        const qsizetype separator = fields.indexOf("-", 6);
        if (separator < 0 || separator + 2 >= fields.size())
            continue;
        return QFile::decodeName(unescaped(fields.at(separator + 2)));
    }
    return {};
}

QString VolumeIdentities::of(const QString& folder)
{
    const auto path = FileSystem::systemPath(folder);
    struct stat info {
    };
    if (!path || ::stat(path->constData(), &info) != 0)
        return {};
    const QString byUuid = byUuidFolder();
    QString uuid = uuidOf(byUuid, info.st_dev);
    if (uuid.isEmpty()) {
        // Some file systems (btrfs) give their files a device number of
        // their own: the mount table names the drive they are on.
        const QString source = mountSourceOf(mountInfo(), info.st_dev);
        const auto sourcePath = FileSystem::systemPath(source);
        struct stat device {
        };
        if (source.startsWith(QLatin1Char('/')) && sourcePath
            && ::stat(sourcePath->constData(), &device) == 0 && S_ISBLK(device.st_mode))
            uuid = uuidOf(byUuid, device.st_rdev);
    }
    if (!uuid.isEmpty())
        return QStringLiteral("uuid:") + uuid;
    // Without udev: the file system's own id. ext4 and btrfs derive it from
    // their UUID; FAT and exFAT only from the device number.
    struct statfs fs {
    };
    if (::statfs(path->constData(), &fs) != 0)
        return {};
    const quint64 id = (quint64(quint32(fs.f_fsid.__val[0])) << 32) | quint32(fs.f_fsid.__val[1]);
    if (id == 0)
        return {};
    return QStringLiteral("fsid:") + QString::number(id, 16);
}

QString VolumeIdentities::byUuidFolder() const
{
    return QStringLiteral("/dev/disk/by-uuid");
}

QByteArray VolumeIdentities::mountInfo() const
{
    QFile file(QStringLiteral("/proc/self/mountinfo"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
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
