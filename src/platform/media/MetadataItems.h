#pragma once

#include <QString>
#include <QVariant>

#include <optional>
#include <vector>

namespace platform::media
{

// One metadata item given to a writer: an identifier and a value (text,
// number, date, boolean; data has no text form and is not written).
struct WriterMetadataItem {
    QString identifier;
    QVariant value;

    bool operator==(const WriterMetadataItem&) const = default;
};

// The identifiers with a common meaning. Items under any other identifier
// (the program's own "org.quorvane." keys, tags kept from a source file such
// as "location" or "com.apple.quicktime.make") are written under that
// identifier unchanged.
namespace MetadataIdentifier
{
inline const QString commonTitle = QStringLiteral("common/title");
inline const QString commonArtist = QStringLiteral("common/artist");
inline const QString commonAlbumName = QStringLiteral("common/albumName");
inline const QString commonSubject = QStringLiteral("common/subject");
inline const QString commonCreator = QStringLiteral("common/creator");
inline const QString commonDescription = QStringLiteral("common/description");
inline const QString commonCreationDate = QStringLiteral("common/creationDate");
inline const QString quorvanePrefix = QStringLiteral("org.quorvane.");
} // namespace MetadataIdentifier

// One container tag as FFmpeg's muxers take it.
struct ContainerTag {
    QString key;
    QString value;

    bool operator==(const ContainerTag&) const = default;
};

// The text written for a value: texts as they are, integers in decimal,
// other numbers in their shortest exact form, booleans "true"/"false", dates
// as ISO 8601 in UTC (2024-05-01T12:34:56Z). Data and null have none.
std::optional<QString> metadataText(const QVariant& value);

// The tags that carry `items`, in order, one per key. The common identifiers
// go under the keys FFmpeg-based players read: title, artist, album, genre
// (subject), composer (creator), comment (description) and date (creation
// date). A creation date that is a full date and time also becomes the
// container's creation_time, and wins "date" over a bare year. For any other
// key the later item wins.
std::vector<ContainerTag> containerTags(const std::vector<WriterMetadataItem>& items);

} // namespace platform::media
