/*
 * Probes a media file once and keeps what it learns. open() reads the demuxer's context, records
 * the container's facts, turns each usable stream into an AssetTrack and derives a duration and
 * the metadata items. The other methods only filter the stored tracks and metadata, returning
 * copies in stream order.
 */
#include "platform/media/Asset.h"

#include "platform/media/MediaInput.h"
#include "platform/media/TrackDescriber.h"

#include <QFileInfo>

namespace platform::media
{

std::shared_ptr<const Asset> Asset::open(const QString& path)
{
    // Throws when the file cannot be opened or recognised. The input is a local, so it lives only
    // for this call.
    const MediaInput input = openMediaInput(path);
    const AVFormatContext* context = input.context.get();
    const ContainerTraits traits = containerTraits(input, path);

    // new rather than make_shared, because the constructor is private.
    std::shared_ptr<Asset> asset(new Asset);
    asset->path_ = path;
    asset->formatName_ = QString::fromLatin1(context->iformat->name);
    asset->timestampsMayRestart_ = (context->iformat->flags & AVFMT_TS_DISCONT) != 0;
    asset->fileSize_ = QFileInfo(path).size();
    asset->overallBitRate_ = context->bit_rate;
    // start_time is in AV_TIME_BASE units; when the container gives none, fileStartTime_ keeps its
    // default of zero.
    if (context->start_time != AV_NOPTS_VALUE)
        asset->fileStartTime_ = MediaTime(context->start_time, AV_TIME_BASE);

    // Stays invalid until some track reports a valid end, and is the fallback duration.
    MediaTime longest;
    for (unsigned i = 0; i < context->nb_streams; ++i) {
        const AVStream* stream = context->streams[i];
        // Attached pictures (cover art) only set the flag and never become tracks.
        if (stream->disposition & AV_DISPOSITION_ATTACHED_PIC) {
            asset->hasCoverPicture_ = true;
            continue;
        }
        // Skipped streams leave gaps, so a track's position in tracks_ need not equal its
        // streamIndex.
        if (!isUsableMediaStream(stream))
            continue;
        AssetTrack track = describeTrack(input, stream, traits);
        const MediaTime end = track.timeRangeEnd();
        // Only valid ends count: an audio track ending at 10 s and a video track ending at 9.5 s
        // leave longest at 10 s.
        if (end.isValid() && (!longest.isValid() || end > longest))
            longest = end;
        asset->tracks_.push_back(std::move(track));
    }
    // The container's own duration wins when known and positive; a zero or missing one falls back
    // to the longest track end, which may still be invalid.
    asset->duration_ = context->duration != AV_NOPTS_VALUE && context->duration > 0
        ? MediaTime(context->duration, AV_TIME_BASE)
        : longest;
    asset->metadata_
        = metadataItemsFromTags(context->metadata, traits.tagKeySpace, traits.quickTime);
    return asset;
}

std::vector<AssetTrack> Asset::tracks(TrackKind kind) const
{
    std::vector<AssetTrack> result;
    for (const AssetTrack& track : tracks_)
        if (track.kind == kind)
            result.push_back(track);
    return result;
}

std::optional<AssetTrack> Asset::firstTrack(TrackKind kind) const
{
    for (const AssetTrack& track : tracks_)
        if (track.kind == kind)
            return track;
    return std::nullopt;
}

// False for an asset with no tracks.
bool Asset::isReadable() const
{
    for (const AssetTrack& track : tracks_)
        if (track.hasDecoder)
            return true;
    return false;
}

// Exact match on the common key; an unknown key gives an empty vector.
std::vector<MetadataItem> Asset::metadata(const QString& commonKey) const
{
    std::vector<MetadataItem> result;
    for (const MetadataItem& item : metadata_)
        if (item.commonKey == commonKey)
            result.push_back(item);
    return result;
}

std::optional<QDateTime> Asset::creationDate() const
{
    // A recording date written by the camera wins over the container's
    // own creation time, which a later remux may have reset.
    const QString preferred[] = { QStringLiteral("com.apple.quicktime.creationdate"),
        QStringLiteral("date"), QStringLiteral("creation_time") };
    // The key list is the outer loop, so any parseable item under an earlier key beats every item
    // under a later key. An item whose date does not parse is skipped, and the search goes on.
    for (const QString& key : preferred)
        for (const MetadataItem& item : metadata_)
            if (item.key == key)
                if (auto date = item.dateValue())
                    return date;
    return std::nullopt;
}

} // namespace platform::media
