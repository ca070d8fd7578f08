#include "platform/foundation/RecoveryFiles.h"

#include "platform/foundation/Console.h"
#include "platform/foundation/FileSystem.h"

#include <QDir>
#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace platform::foundation::RecoveryFiles
{

namespace
{

// A pattern over a whole file name: "." matches a newline too, and the match
// must end at the name's end ("$" would also end before a final newline).
// Never destroyed: the recovery thread is not joined and may still ask at exit.
const QRegularExpression* wholeName(const char* pattern)
{
    return new QRegularExpression(QRegularExpression::anchoredPattern(QString::fromLatin1(pattern)),
        QRegularExpression::DotMatchesEverythingOption);
}

bool isUpperHex(QStringView text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) {
        return (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            || (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
    });
}

// The text after the last dot of a name, unless that dot is its first or
// last character: then none.
QString extensionOf(const QString& name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot <= 0 || dot == name.size() - 1 ? QString() : name.mid(dot + 1);
}

QString withoutExtension(const QString& name)
{
    const QString extension = extensionOf(name);
    return extension.isEmpty() ? name : name.left(name.size() - extension.size() - 1);
}

// Whether what follows a hidden name's digits is "." + `extension`, or
// nothing when there is none.
bool endsWithExtension(QStringView tail, const QString& extension)
{
    if (extension.isEmpty())
        return tail.isEmpty();
    return tail.size() == extension.size() + 1 && tail.front() == QLatin1Char('.')
        && tail.mid(1) == extension;
}

// "." + the owner's name without extension + `mark` + 8 hex digits, then
// what `tailAllowed` accepts.
template <typename TailAllowed>
bool isHiddenNameOf(const QString& fileName, const QString& ownerName, QLatin1StringView mark,
    TailAllowed tailAllowed)
{
    if (ownerName.isEmpty())
        return false;
    const QString prefix = QLatin1Char('.') + withoutExtension(ownerName) + mark;
    if (!fileName.startsWith(prefix) || fileName.size() < prefix.size() + 8)
        return false;
    const QStringView rest = QStringView(fileName).mid(prefix.size());
    return isUpperHex(rest.left(8)) && tailAllowed(rest.mid(8));
}

} // namespace

bool isConvertingName(const QString& fileName)
{
    static const auto* const re = wholeName("\\..*_converting_[0-9A-F]{8}(\\..+)?");
    return re->match(fileName).hasMatch();
}

bool isBackupName(const QString& fileName)
{
    static const auto* const re = wholeName("\\..*_backup_[0-9A-F]{8}(\\..+)?");
    return re->match(fileName).hasMatch();
}

bool isPartName(const QString& fileName)
{
    static const auto* const re = wholeName("\\..+\\.[A-Za-z0-9]{6}\\.part");
    return re->match(fileName).hasMatch();
}

bool isConvertingNameOf(const QString& fileName, const QString& ownerName)
{
    // The output's extension, which need not be the owner's.
    return isHiddenNameOf(
        fileName, ownerName, QLatin1StringView("_converting_"), [](QStringView tail) {
            return tail.isEmpty() || (tail.size() > 1 && tail.front() == QLatin1Char('.'));
        });
}

bool isReplacementConvertingNameOf(
    const QString& fileName, const QString& sourceName, const QStringList& extensions)
{
    return isHiddenNameOf(
        fileName, sourceName, QLatin1StringView("_converting_"), [&](QStringView tail) {
            return std::any_of(extensions.begin(), extensions.end(), [&](const QString& extension) {
                return !extension.isEmpty() && endsWithExtension(tail, extension);
            });
        });
}

bool isBackupNameOf(const QString& fileName, const QString& ownerName)
{
    const QString extension = extensionOf(ownerName);
    return isHiddenNameOf(fileName, ownerName, QLatin1StringView("_backup_"),
        [&](QStringView tail) { return endsWithExtension(tail, extension); });
}

bool isPlainAbsolute(const QString& path)
{
    return !path.isEmpty() && QDir::isAbsolutePath(path) && QDir::cleanPath(path) == path
        && path != QStringLiteral("/") && !path.contains(QChar(0));
}

bool isOtherThanFile(const QString& path)
{
    struct stat info {
    };
    return FileSystemCalls::current().lstat(path, info) == 0 && !S_ISREG(info.st_mode);
}

bool removeIfPresent(const QString& path)
{
    const int error = FileSystemCalls::current().unlink(path);
    if (error == 0 || error == ENOENT)
        return true;
    Console::line(QStringLiteral("⚠️ Could not remove %1: %2")
                      .arg(path, QString::fromLocal8Bit(std::strerror(error))));
    return false;
}

} // namespace platform::foundation::RecoveryFiles
