/*
 * Turns an FFmpeg tag dictionary into MetadataItems and reads an item's value as a UTC date.
 * metadataItemsFromTags walks the dictionary in order, skips brand entries and language-suffixed
 * copies, picks each item's key space and identifier, and looks the key up in a fixed table to
 * fill in its common key.
 */
#include "platform/media/MetadataItem.h"

extern "C" {
#include <libavutil/dict.h>
}

#include <QHash>
#include <QTimeZone>

namespace platform::media
{

namespace
{

const QHash<QString, QString>& commonKeys()
{
    // Built once, on first call. Lookup is exact and case-sensitive; plain FFmpeg names and
    // QuickTime reverse-DNS names map to the same common key, and both "date" and "creation_time"
    // map to the creation date. A key not listed gets no common key.
    static const QHash<QString, QString> keys {
        { QStringLiteral("title"), CommonKey::title },
        { QStringLiteral("artist"), CommonKey::artist },
        { QStringLiteral("album"), CommonKey::albumName },
        { QStringLiteral("composer"), CommonKey::creator },
        { QStringLiteral("description"), CommonKey::description },
        { QStringLiteral("date"), CommonKey::creationDate },
        { QStringLiteral("creation_time"), CommonKey::creationDate },
        { QStringLiteral("copyright"), CommonKey::copyrights },
        { QStringLiteral("publisher"), CommonKey::publisher },
        { QStringLiteral("encoder"), CommonKey::software },
        { QStringLiteral("location"), CommonKey::location },
        { QStringLiteral("make"), CommonKey::make },
        { QStringLiteral("model"), CommonKey::model },
        { QStringLiteral("com.apple.quicktime.title"), CommonKey::title },
        { QStringLiteral("com.apple.quicktime.artist"), CommonKey::artist },
        { QStringLiteral("com.apple.quicktime.album"), CommonKey::albumName },
        { QStringLiteral("com.apple.quicktime.author"), CommonKey::creator },
        { QStringLiteral("com.apple.quicktime.description"), CommonKey::description },
        { QStringLiteral("com.apple.quicktime.creationdate"), CommonKey::creationDate },
        { QStringLiteral("com.apple.quicktime.copyright"), CommonKey::copyrights },
        { QStringLiteral("com.apple.quicktime.publisher"), CommonKey::publisher },
        { QStringLiteral("com.apple.quicktime.software"), CommonKey::software },
        { QStringLiteral("com.apple.quicktime.location.ISO6709"), CommonKey::location },
        { QStringLiteral("com.apple.quicktime.make"), CommonKey::make },
        { QStringLiteral("com.apple.quicktime.model"), CommonKey::model },
    };
    return keys;
}

bool isContainerBookkeeping(const QString& key)
{
    return key == QLatin1String("major_brand") || key == QLatin1String("minor_version")
        || key == QLatin1String("compatible_brands");
}

// "location-eng" when "location" holds the same value: FFmpeg reports a
// QuickTime string with a language code under both names.
bool isLanguageDuplicate(const AVDictionary* tags, const QString& key, const char* value)
{
    const int dash = key.lastIndexOf(QLatin1Char('-'));
    // Exactly three characters must follow a dash that is not the first character: "location-eng"
    // has 12 characters with the dash at 8, giving base "location"; "-eng" and "title-en" are
    // kept.
    if (dash <= 0 || key.size() - dash != 4)
        return false;
    const QByteArray base = key.left(dash).toUtf8();
    const AVDictionaryEntry* entry
        = av_dict_get(tags, base.constData(), nullptr, AV_DICT_MATCH_CASE);
    // The base key must exist with a byte-identical value; a different value under the base keeps
    // the suffixed entry.
    return entry && qstrcmp(entry->value, value) == 0;
}

} // namespace

std::optional<QDateTime> MetadataItem::dateValue() const
{
    const QString text = value.trimmed();
    // 19 is the length of "YYYY-MM-DDTHH:MM:SS"; the check also guarantees that index 10 exists
    // for the replacement below.
    if (text.size() < 19) // a bare year or date is no point in time
        return std::nullopt;
    QDateTime date = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!date.isValid())
        date = QDateTime::fromString(text, Qt::ISODate);
    if (!date.isValid()) {
        // "2024-05-01 12:34:56" as some muxers write it
        QString isoText = text;
        isoText[10] = QLatin1Char('T');
        date = QDateTime::fromString(isoText, Qt::ISODate);
    }
    if (!date.isValid())
        return std::nullopt;
    // A zone-less time keeps its wall-clock fields and is read as UTC; one with an offset is
    // converted, so "2024-05-01T14:34:56+02:00" yields 12:34:56 UTC.
    if (date.timeSpec() == Qt::LocalTime)
        date.setTimeZone(QTimeZone::utc());
    return date.toUTC();
}

std::vector<MetadataItem> metadataItemsFromTags(
    const AVDictionary* tags, const QString& keySpace, bool reverseDnsKeySpace)
{
    std::vector<MetadataItem> items;
    const AVDictionaryEntry* entry = nullptr;
    // An empty key with AV_DICT_IGNORE_SUFFIX matches every entry, and passing the previous entry
    // continues after it, so each entry is visited once in dictionary order.
    while ((entry = av_dict_get(tags, "", entry, AV_DICT_IGNORE_SUFFIX))) {
        const QString key = QString::fromUtf8(entry->key);
        if (isContainerBookkeeping(key) || isLanguageDuplicate(tags, key, entry->value))
            continue;
        MetadataItem item;
        // With reverseDnsKeySpace set, a dotted key such as "com.apple.quicktime.make" goes under
        // "mdta" whatever keySpace was passed, giving the identifier
        // "mdta/com.apple.quicktime.make".
        item.keySpace = reverseDnsKeySpace && key.contains(QLatin1Char('.'))
            ? QStringLiteral("mdta")
            : keySpace;
        item.key = key;
        item.identifier = item.keySpace + QLatin1Char('/') + key;
        if (auto common = commonKeys().constFind(key); common != commonKeys().constEnd())
            item.commonKey = *common;
        item.value = QString::fromUtf8(entry->value);
        items.push_back(std::move(item));
    }
    return items;
}

} // namespace platform::media
