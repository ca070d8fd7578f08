#include "ConversionEngine/CaseRule.h"

#include "platform/foundation/FileSystem.h"

#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QStringList>

#include <algorithm>
#include <cerrno>
#include <sys/stat.h>

namespace ConversionEngine
{

namespace
{

using platform::foundation::FileSystemCalls;

// What the living CaseRuleMemory objects remember.
struct Memory {
    QMutex mutex;
    int holders = 0;
    QHash<QString, CaseRule> folders;
    QHash<quint64, bool> drives;
};

Memory& memory()
{
    static Memory shared;
    return shared;
}

template <typename Key, typename Value>
std::optional<Value> recalled(QHash<Key, Value> Memory::*table, const Key& key)
{
    Memory& m = memory();
    QMutexLocker lock(&m.mutex);
    const auto found = (m.*table).constFind(key);
    if (found == (m.*table).cend())
        return std::nullopt;
    return *found;
}

template <typename Key, typename Value>
void remember(QHash<Key, Value> Memory::*table, const Key& key, const Value& value)
{
    Memory& m = memory();
    QMutexLocker lock(&m.mutex);
    if (m.holders > 0)
        (m.*table).insert(key, value);
}

QString pathIn(const QString& folder, const QString& name)
{
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

// Every letter in the other case: "Song.wav" gives "sONG.WAV".
QString otherSpelling(const QString& name)
{
    QString other = name;
    for (QChar& c : other)
        c = c.isUpper() ? c.toLower() : c.toUpper();
    return other;
}

std::optional<CaseRule> probe(const QString& folder, const QString& name)
{
    FileSystemCalls& calls = FileSystemCalls::current();
    const QString other = otherSpelling(name);
    struct stat entry {
    };
    if (other == name || calls.stat(pathIn(folder, name), entry) != 0)
        return std::nullopt;
    struct stat spelling {
    };
    if (const int error = calls.stat(pathIn(folder, other), spelling)) {
        if (error == ENOENT)
            return CaseRule::exact;
        return std::nullopt; // a refusal tells nothing about names
    }
    if (spelling.st_dev == entry.st_dev && spelling.st_ino == entry.st_ino)
        return CaseRule::ignored;
    // Two inode numbers: two files that differ in case, or one file that
    // the driver numbers by spelling. The folder lists both only if there
    // are two.
    QStringList names;
    if (calls.entryNames(folder, names) != 0)
        return std::nullopt;
    if (names.contains(name) && names.contains(other))
        return CaseRule::exact;
    return CaseRule::ignoredInodePerSpelling;
}

} // namespace

std::optional<CaseRule> caseRuleOf(const QString& folder, const QString& name)
{
    if (const auto known = recalled(&Memory::folders, folder))
        return known;
    const auto rule = probe(folder, name);
    if (rule)
        remember(&Memory::folders, folder, *rule);
    return rule;
}

std::optional<CaseRule> caseRuleOf(const QString& folder)
{
    if (const auto known = recalled(&Memory::folders, folder))
        return known;
    QStringList names;
    if (FileSystemCalls::current().entryNames(folder, names) != 0)
        return std::nullopt;
    const auto withLetters = std::find_if(names.cbegin(), names.cend(),
        [](const QString& name) { return otherSpelling(name) != name; });
    return withLetters == names.cend() ? std::nullopt : caseRuleOf(folder, *withLetters);
}

bool givesInodePerSpelling(dev_t device, const QString& path)
{
    const quint64 drive = static_cast<quint64>(device);
    if (const auto known = recalled(&Memory::drives, drive))
        return *known;
    // Up from the file itself, through the folders of the same drive, to
    // the first name that has letters (a media file's own, as a rule).
    FileSystemCalls& calls = FileSystemCalls::current();
    QString entry = calls.canonicalPath(path);
    while (!entry.isEmpty()) {
        const QFileInfo info(entry);
        const QString name = info.fileName();
        const QString folder = info.path();
        struct stat folderInfo {
        };
        if (name.isEmpty() || calls.stat(folder, folderInfo) != 0 || folderInfo.st_dev != device)
            break;
        if (const auto rule = caseRuleOf(folder, name)) {
            const bool perSpelling = *rule == CaseRule::ignoredInodePerSpelling;
            remember(&Memory::drives, drive, perSpelling);
            return perSpelling;
        }
        entry = folder;
    }
    return false; // nothing there tells: the inode numbers are taken as they are
}

bool sameNameIgnoringCase(const QString& first, const QString& second)
{
    return QString::compare(first, second, Qt::CaseInsensitive) == 0;
}

CaseRuleMemory::CaseRuleMemory()
{
    Memory& m = memory();
    QMutexLocker lock(&m.mutex);
    ++m.holders;
}

CaseRuleMemory::~CaseRuleMemory()
{
    Memory& m = memory();
    QMutexLocker lock(&m.mutex);
    if (--m.holders == 0) {
        m.folders.clear();
        m.drives.clear();
    }
}

} // namespace ConversionEngine
