/*
 * Turns writer metadata items into the container tags handed to the muxer. metadataText gives each
 * value its text form, keyFor maps the common identifiers to the keys players read, and put keeps
 * one tag per key; containerTags drives these and gives the creation date its own rules.
 */
#include "platform/media/MetadataItems.h"

#include <QDateTime>
#include <QLocale>
#include <QTimeZone>

#include <algorithm>

namespace platform::media
{

namespace
{

QString isoUtc(const QDateTime& date)
{
    return date.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss'Z'"));
}

// The container key for an identifier with a common meaning, else the
// identifier itself.
QString keyFor(const QString& identifier)
{
    using namespace MetadataIdentifier;
    static const std::pair<QString, QString> common[] = {
        { commonTitle, QStringLiteral("title") },
        { commonArtist, QStringLiteral("artist") },
        { commonAlbumName, QStringLiteral("album") },
        { commonSubject, QStringLiteral("genre") },
        { commonCreator, QStringLiteral("composer") },
        { commonDescription, QStringLiteral("comment") },
        { commonCreationDate, QStringLiteral("date") },
    };
    // A linear scan of the seven pairs; an identifier not listed, such as
    // "com.apple.quicktime.make", becomes the key unchanged.
    for (const auto& [from, to] : common) {
        if (identifier == from)
            return to;
    }
    return identifier;
}

// A creation date given as a full date and time (not a bare year).
std::optional<QDateTime> fullDate(const QVariant& value, const QString& text)
{
    if (value.typeId() == QMetaType::QDateTime) {
        const QDateTime date = value.toDateTime();
        return date.isValid() ? std::optional(date) : std::nullopt;
    }
    // Text counts only with a time part: "2024" and "2024-05-01" have no 'T' and are treated as
    // bare dates.
    if (!text.contains(QLatin1Char('T')))
        return std::nullopt;
    const QDateTime date = QDateTime::fromString(text, Qt::ISODate);
    return date.isValid() ? std::optional(date) : std::nullopt;
}

void put(std::vector<ContainerTag>& tags, const QString& key, const QString& value)
{
    auto existing = std::find_if(
        tags.begin(), tags.end(), [&](const ContainerTag& tag) { return tag.key == key; });
    // A repeated key replaces the value in place, so the later item wins but the tag keeps the
    // position of the key's first item.
    if (existing != tags.end())
        existing->value = value;
    else
        tags.push_back({ key, value });
}

} // namespace

std::optional<QString> metadataText(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::QString:
        return value.toString();
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Short:
        return QString::number(value.toLongLong());
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::UShort:
        // Unsigned types go through toULongLong, so a ULongLong above the signed range prints as
        // its true value.
        return QString::number(value.toULongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        // FloatingPointShortest gives the fewest digits that read back as the same double, so 0.1
        // is written "0.1".
        return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    case QMetaType::QDateTime:
        return value.toDateTime().isValid() ? std::optional(isoUtc(value.toDateTime()))
                                            : std::nullopt;
    default:
        return std::nullopt;
    }
}

std::vector<ContainerTag> containerTags(const std::vector<WriterMetadataItem>& items)
{
    std::vector<ContainerTag> tags;
    bool haveFullDate = false;
    for (const WriterMetadataItem& item : items) {
        const std::optional<QString> text = metadataText(item.value);
        if (item.identifier.isEmpty() || !text)
            continue;
        const QString key = keyFor(item.identifier);
        if (item.identifier != MetadataIdentifier::commonCreationDate) {
            put(tags, key, *text);
            continue;
        }
        // A full date is written in UTC under both "date" and "creation_time". Example: a year
        // "2024" followed by "2024-05-01T12:00:00Z" ends with that full date under "date"; in the
        // reverse order the year is skipped because haveFullDate is set. A later full date still
        // replaces an earlier one.
        if (const std::optional<QDateTime> date = fullDate(item.value, *text)) {
            put(tags, key, isoUtc(*date));
            put(tags, QStringLiteral("creation_time"), isoUtc(*date));
            haveFullDate = true;
        } else if (!haveFullDate) {
            put(tags, key, *text);
        }
    }
    return tags;
}

} // namespace platform::media
