#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <optional>

namespace platform::foundation
{

// The program's small persistent key-value store: an INI file read and written
// through QSettings. Keys are free text (file names included): they are escaped
// before they reach QSettings, which would otherwise read '/' and '\' as group
// separators. Dictionaries are kept as CBOR bytes so that their values come
// back with the types they were stored with.
//
// Every call opens the file afresh and writes are synced at once, so any
// thread may use any instance, and a write is visible to every other instance
// (and process) on the same file as soon as the setter returns.
class UserDefaults
{
public:
    explicit UserDefaults(QString iniFilePath);

    // The process-wide store: <XDG config folder>/Quorvane/Quorvane.ini.
    static UserDefaults& standard();
    // Points the standard store at another file; an empty path restores the
    // default. For tests.
    static void setStandardFileForTesting(const QString& iniFilePath);
    static QString defaultStandardFilePath();

    QString filePath() const;

    // Setters return false when the file could not be written.
    bool setString(const QString& key, const QString& value);
    bool setBool(const QString& key, bool value);
    bool setInt64(const QString& key, qint64 value);
    bool setDouble(const QString& key, double value);
    bool setDate(const QString& key, const QDateTime& value);
    bool setData(const QString& key, const QByteArray& value);
    bool setDictionary(const QString& key, const QVariantMap& value);

    // Getters give nothing when the key is unset or its value cannot be read
    // as the asked type. The INI file keeps numbers and booleans as text, so
    // these read such text back ("true"/"false", decimal numbers); dates and
    // data are typed and are never produced from text.
    std::optional<QString> string(const QString& key) const;
    std::optional<bool> boolValue(const QString& key) const;
    std::optional<qint64> int64Value(const QString& key) const;
    std::optional<double> doubleValue(const QString& key) const;
    std::optional<QDateTime> date(const QString& key) const;
    std::optional<QByteArray> data(const QString& key) const;
    // A dictionary stored by setDictionary (or data holding a CBOR map with
    // text keys); nothing for any other value.
    std::optional<QVariantMap> dictionary(const QString& key) const;
    // The stored value as QSettings reads it (QString, QDateTime, QByteArray),
    // or an invalid QVariant when unset.
    QVariant object(const QString& key) const;

    bool contains(const QString& key) const;
    bool remove(const QString& key);
    // Removes these keys with one write of the settings file.
    bool remove(const QStringList& keys);
    // Every stored key that starts with `prefix` (all keys for an empty one),
    // sorted.
    QStringList keys(const QString& prefix = QString()) const;

    // The reversible key escaping used in the file; exposed for tests.
    static QString escapeKey(const QString& key);
    static QString unescapeKey(const QString& escaped);

private:
    struct StandardTag {
    };
    explicit UserDefaults(StandardTag);
    bool setValue(const QString& key, const QVariant& value);

    QString filePath_; // empty for the standard store, which resolves its file per call
};

} // namespace platform::foundation
