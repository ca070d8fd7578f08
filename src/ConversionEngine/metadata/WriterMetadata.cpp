/*
 * Converts between the platform's metadata items and the metadata step's own item types. Source
 * items are reduced to an identifier and a value before filtering. The resulting output items are
 * then given the identifiers the writer expects, and items without a common meaning are looked up
 * among the source items again to recover the key they were read under.
 */
#include "ConversionEngine/metadata/WriterMetadata.h"

namespace ConversionEngine
{

using platform::media::MetadataItem;
using platform::media::WriterMetadataItem;
namespace MetadataIdentifier = platform::media::MetadataIdentifier;

namespace
{

const QString containerCreationTime = QStringLiteral("creation_time");

QString writerIdentifier(
    const OutputMetadataItem& item, const std::vector<MetadataItem>& sourceItems)
{
    switch (item.meaning) {
    case MetadataMeaning::title:
        return MetadataIdentifier::commonTitle;
    case MetadataMeaning::artist:
        return MetadataIdentifier::commonArtist;
    case MetadataMeaning::albumName:
        return MetadataIdentifier::commonAlbumName;
    case MetadataMeaning::subject:
        return MetadataIdentifier::commonSubject;
    case MetadataMeaning::creator:
        return MetadataIdentifier::commonCreator;
    case MetadataMeaning::description:
        return MetadataIdentifier::commonDescription;
    case MetadataMeaning::creationDate:
        return MetadataIdentifier::commonCreationDate;
    case MetadataMeaning::creationTime:
        return containerCreationTime;
    case MetadataMeaning::other:
        break;
    }
    // This is a linear search for each item: the first source item with the same identifier and a
    // non-empty key supplies that key. Otherwise the identifier itself is used, as for the
    // prefixed editor keys.
    for (const MetadataItem& source : sourceItems) {
        if (source.identifier == item.identifier && !source.key.isEmpty())
            return source.key;
    }
    return item.identifier;
}

} // namespace

std::vector<SourceMetadataItem> sourceMetadataItems(const std::vector<MetadataItem>& items)
{
    std::vector<SourceMetadataItem> result;
    result.reserve(items.size());
    for (const MetadataItem& item : items)
        result.push_back({ item.identifier, item.value });
    return result;
}

std::vector<WriterMetadataItem> writerMetadataItems(
    const std::vector<OutputMetadataItem>& items, const std::vector<MetadataItem>& sourceItems)
{
    std::vector<WriterMetadataItem> result;
    result.reserve(items.size());
    // Order and values are kept; only the identifiers are translated.
    for (const OutputMetadataItem& item : items)
        result.push_back({ writerIdentifier(item, sourceItems), item.value });
    return result;
}

} // namespace ConversionEngine
