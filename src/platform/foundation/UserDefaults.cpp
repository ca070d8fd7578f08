#include "platform/foundation/UserDefaults.h"

#include "platform/foundation/Console.h"
#include "platform/foundation/NotificationHub.h"

#include <QCborMap>
#include <QCborValue>
#include <QFile>
#include <QLocale>
#include <QMutex>
#include <QSet>
#include <QSettings>
#include <QStandardPaths>

#include <algorithm>
#include <optional>

#include <sys/stat.h>

namespace platform::foundation
{

namespace
{

// Never destroyed, like the standard store: a thread that is not joined may
// still read a setting while exit() destroys statics.
QMutex& standardPathMutex()
{
    static QMutex* const mutex = new QMutex;
    return *mutex;
}

QString& standardPathOverride()
{
    static QString* const path = new QString;
    return *path;
}

// Whether the settings file can be read as one: absent (a first start) or a
// regular file, through links too. A FIFO or a device in its place would
// hold the read, and so the start, for ever; it is skipped (once said on the
// console) and the program runs on its defaults, unable to keep changes.
bool isSettingsFile(const QString& path)
{
    struct stat info {
    };
    if (::stat(QFile::encodeName(path).constData(), &info) != 0 || S_ISREG(info.st_mode))
        return true;
    static QSet<QString>* const told = new QSet<QString>; // outlives every caller
    QMutexLocker lock(&standardPathMutex());
    if (!told->contains(path)) {
        told->insert(path);
        Console::line(
            QStringLiteral("⚠️ Skipped the settings file %1: not a regular file; starting with "
                           "the default settings")
                .arg(path));
    }
    return false;
}

// Every call gets its own QSettings: QSettings is reentrant (not thread-safe),
// and separate objects on one file share Qt's cached copy, so this is cheap.
// A file that is no settings file is never opened: the store is then empty
// and takes no writes.
class Store
{
public:
    explicit Store(const QString& path)
    {
        if (isSettingsFile(path))
            settings_.emplace(path, QSettings::IniFormat);
        else
            skippedPath_ = path;
    }
    bool usable() const { return settings_.has_value(); }
    QSettings* operator->() { return &*settings_; }
    // A failed write is also posted, so the program can tell the person
    // that the setting will not last.
    bool syncAndCheck()
    {
        if (!settings_) {
            NotificationHub::instance().postSettingsNotWritable(skippedPath_);
            return false;
        }
        settings_->sync();
        if (settings_->status() == QSettings::NoError)
            return true;
        NotificationHub::instance().postSettingsNotWritable(settings_->fileName());
        return false;
    }

private:
    std::optional<QSettings> settings_;
    QString skippedPath_;
};

} // namespace

UserDefaults::UserDefaults(QString iniFilePath)
    : filePath_(std::move(iniFilePath))
{
}

UserDefaults::UserDefaults(StandardTag)
{
}

UserDefaults& UserDefaults::standard()
{
    static UserDefaults* const store = new UserDefaults(StandardTag {});
    return *store;
}

void UserDefaults::setStandardFileForTesting(const QString& iniFilePath)
{
    QMutexLocker lock(&standardPathMutex());
    standardPathOverride() = iniFilePath;
}

QString UserDefaults::defaultStandardFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/Quorvane/Quorvane.ini");
}

QString UserDefaults::filePath() const
{
    if (!filePath_.isEmpty())
        return filePath_;
    QMutexLocker lock(&standardPathMutex());
    const QString& override = standardPathOverride();
    return override.isEmpty() ? defaultStandardFilePath() : override;
}

// '%' is escaped too, so that unescaping is unambiguous. QSettings itself
// escapes the remaining special characters ('=', ';', non-ASCII...) in the file.
QString UserDefaults::escapeKey(const QString& key)
{
    QString escaped;
    escaped.reserve(key.size());
    for (const QChar c : key) {
        if (c == u'%')
            escaped += QStringLiteral("%25");
        else if (c == u'/')
            escaped += QStringLiteral("%2F");
        else if (c == u'\\')
            escaped += QStringLiteral("%5C");
        else
            escaped += c;
    }
    return escaped;
}

QString UserDefaults::unescapeKey(const QString& escaped)
{
    QString key;
    key.reserve(escaped.size());
    for (qsizetype i = 0; i < escaped.size(); ++i) {
        const QStringView code = QStringView(escaped).mid(i, 3);
        if (code == u"%25")
            key += u'%';
        else if (code.compare(u"%2F", Qt::CaseInsensitive) == 0)
            key += u'/';
        else if (code.compare(u"%5C", Qt::CaseInsensitive) == 0)
            key += u'\\';
        else {
            key += escaped[i];
            continue;
        }
        i += 2;
    }
    return key;
}

bool UserDefaults::setValue(const QString& key, const QVariant& value)
{
    if (key.isEmpty())
        return false;
    Store store(filePath());
    if (store.usable())
        store->setValue(escapeKey(key), value);
    return store.syncAndCheck();
}

bool UserDefaults::setString(const QString& key, const QString& value)
{
    return setValue(key, value);
}

bool UserDefaults::setBool(const QString& key, bool value)
{
    return setValue(key, value ? QStringLiteral("true") : QStringLiteral("false"));
}

bool UserDefaults::setInt64(const QString& key, qint64 value)
{
    return setValue(key, QString::number(value));
}

bool UserDefaults::setDouble(const QString& key, double value)
{
    return setValue(key, QString::number(value, 'g', QLocale::FloatingPointShortest));
}

bool UserDefaults::setDate(const QString& key, const QDateTime& value)
{
    if (!value.isValid())
        return false;
    return setValue(key, value.toUTC());
}

bool UserDefaults::setData(const QString& key, const QByteArray& value)
{
    return setValue(key, value);
}

bool UserDefaults::setDictionary(const QString& key, const QVariantMap& value)
{
    return setData(key, QCborValue(QCborMap::fromVariantMap(value)).toCbor());
}

QVariant UserDefaults::object(const QString& key) const
{
    if (key.isEmpty())
        return {};
    Store store(filePath());
    return store.usable() ? store->value(escapeKey(key)) : QVariant();
}

std::optional<QString> UserDefaults::string(const QString& key) const
{
    const QVariant value = object(key);
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    return value.toString();
}

std::optional<bool> UserDefaults::boolValue(const QString& key) const
{
    const std::optional<QString> text = string(key);
    if (text == QLatin1String("true"))
        return true;
    if (text == QLatin1String("false"))
        return false;
    return std::nullopt;
}

std::optional<qint64> UserDefaults::int64Value(const QString& key) const
{
    const std::optional<QString> text = string(key);
    bool ok = false;
    const qint64 number = text ? text->toLongLong(&ok) : 0;
    return ok ? std::optional<qint64>(number) : std::nullopt;
}

std::optional<double> UserDefaults::doubleValue(const QString& key) const
{
    const std::optional<QString> text = string(key);
    bool ok = false;
    const double number = text ? text->toDouble(&ok) : 0.0;
    return ok ? std::optional<double>(number) : std::nullopt;
}

std::optional<QDateTime> UserDefaults::date(const QString& key) const
{
    const QVariant value = object(key);
    if (value.typeId() != QMetaType::QDateTime || !value.toDateTime().isValid())
        return std::nullopt;
    return value.toDateTime();
}

std::optional<QByteArray> UserDefaults::data(const QString& key) const
{
    const QVariant value = object(key);
    if (value.typeId() != QMetaType::QByteArray)
        return std::nullopt;
    return value.toByteArray();
}

std::optional<QVariantMap> UserDefaults::dictionary(const QString& key) const
{
    const std::optional<QByteArray> bytes = data(key);
    if (!bytes)
        return std::nullopt;
    QCborParserError error;
    const QCborValue root = QCborValue::fromCbor(*bytes, &error);
    if (error.error != QCborError::NoError || !root.isMap())
        return std::nullopt;
    const QCborMap map = root.toMap();
    const bool textKeys = std::all_of(
        map.begin(), map.end(), [](const auto& entry) { return entry.first.isString(); });
    if (!textKeys)
        return std::nullopt;
    return map.toVariantMap();
}

bool UserDefaults::contains(const QString& key) const
{
    if (key.isEmpty())
        return false;
    Store store(filePath());
    return store.usable() && store->contains(escapeKey(key));
}

bool UserDefaults::remove(const QString& key)
{
    if (key.isEmpty())
        return false;
    Store store(filePath());
    if (store.usable())
        store->remove(escapeKey(key));
    return store.syncAndCheck();
}

bool UserDefaults::remove(const QStringList& keys)
{
    Store store(filePath());
    for (const QString& key : keys) {
        if (store.usable() && !key.isEmpty())
            store->remove(escapeKey(key));
    }
    return store.syncAndCheck();
}

QStringList UserDefaults::keys(const QString& prefix) const
{
    Store store(filePath());
    QStringList result;
    if (!store.usable())
        return result;
    // Top-level keys only: escaped keys never contain a group separator.
    for (const QString& escaped : store->childKeys()) {
        QString key = unescapeKey(escaped);
        if (key.startsWith(prefix))
            result.append(std::move(key));
    }
    result.sort();
    return result;
}

} // namespace platform::foundation
