#pragma once

#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

struct AVDictionary;

namespace platform::media
{

// The common keys under which the same fact is found whatever the container
// calls it ("©nam", "TIT2", "com.apple.quicktime.title" are all "title").
namespace CommonKey
{
inline const QString title = QStringLiteral("title");
inline const QString artist = QStringLiteral("artist");
inline const QString albumName = QStringLiteral("albumName");
inline const QString creator = QStringLiteral("creator");
inline const QString subject = QStringLiteral("subject");
inline const QString description = QStringLiteral("description");
inline const QString creationDate = QStringLiteral("creationDate");
inline const QString copyrights = QStringLiteral("copyrights");
inline const QString publisher = QStringLiteral("publisher");
inline const QString software = QStringLiteral("software");
inline const QString location = QStringLiteral("location");
inline const QString make = QStringLiteral("make");
inline const QString model = QStringLiteral("model");
} // namespace CommonKey

// One tag of a file or track. `key` is the container's key as FFmpeg names it
// ("title", "location", "com.apple.quicktime.make"), which is also what a
// muxer takes back; `identifier` is "<keySpace>/<key>", the text that rules
// match against ("udta/location", "mdta/com.apple.quicktime.make").
struct MetadataItem {
    QString
        keySpace; // "udta" (QuickTime), "itsk" (MP4/M4A), "mdta" (reverse-DNS keys), "riff", ...
    QString key;
    QString identifier;
    std::optional<QString> commonKey;
    QString value;

    // The value as a point in time, when it holds a whole date and time
    // (ISO 8601, with or without a zone; no zone means UTC).
    std::optional<QDateTime> dateValue() const;

    bool operator==(const MetadataItem&) const = default;
};

// The items of an FFmpeg tag dictionary, in its order. Container bookkeeping
// (brands) is left out, and a "key-lang" duplicate of "key" is dropped.
std::vector<MetadataItem> metadataItemsFromTags(
    const AVDictionary* tags, const QString& keySpace, bool reverseDnsKeySpace);

} // namespace platform::media
