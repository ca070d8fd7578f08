/*
 * Builds a VideoStream description from one platform track, and hashes streams. It also recommends
 * deinterlacing for a stream. fromTrack reads only the track's first format description and the
 * asset's file name, and the interlace and field-order detectors take both alongside the track.
 * automaticDeinterlacingSettings reads only the resulting stream fields, so it needs nothing
 * beyond what fromTrack filled in.
 */
#include "ConversionEngine/source/VideoStream.h"

#include "ConversionEngine/Hashing.h"
#include "ConversionEngine/errors/MediaFileError.h"
#include "ConversionEngine/source/InterlaceDetection.h"
#include "ConversionEngine/source/StreamCodecName.h"

#include <QFileInfo>

namespace ConversionEngine
{

VideoStream VideoStream::fromTrack(
    const platform::media::Asset& asset, const platform::media::AssetTrack& track, int index)
{
    // This check must come before front(), which on an empty vector would be undefined.
    if (track.formatDescriptions.empty())
        throw MediaFileError(MediaFileError::Kind::invalidVideoTrack);
    const platform::media::FormatDescription& description = track.formatDescriptions.front();
    const QString fileName = QFileInfo(asset.path()).fileName();

    VideoStream stream;
    // Every call makes a new id, so two descriptions of the same track never compare equal under
    // the defaulted operator==.
    stream.id = QUuid::createUuid();
    stream.index = index;
    stream.codec = streamCodecName(description.mediaSubtype, track.kind);
    stream.resolution = QSizeF(track.width, track.height);
    stream.frameRate = double(track.nominalFrameRate);
    stream.bitrate = track.estimatedDataRate;
    stream.isInterlaced = detectInterlacing(track, description, fileName);
    stream.fieldDominance = detectFieldDominance(track, description, fileName);
    // For example, 1920×1080 gives 1.777…, taken from the QSizeF just set rather than from the
    // track.
    stream.aspectRatio = stream.resolution.width() / stream.resolution.height();
    return stream;
}

DeinterlacingSettings automaticDeinterlacingSettings(const VideoStream& stream)
{
    if (!stream.isInterlaced)
        return { false, DeinterlacingMethod::yadif, std::nullopt, true };
    DeinterlacingMethod method = DeinterlacingMethod::yadif;
    // Height is tested before rate. A 1080-line stream at 59.94 gets w3fdif, 576 lines at 50 gets
    // bwdif, and 480 lines at 29.97 stays on yadif.
    if (stream.resolution.height() >= 1080)
        method = DeinterlacingMethod::w3fdif;
    else if (stream.frameRate > 30)
        method = DeinterlacingMethod::bwdif;
    return { true, method, stream.fieldDominance, true };
}

// Only id, index, codec, bitrate and interlacing are mixed in. Streams equal under operator==
// agree on all of these, so they hash equal.
std::size_t qHash(const VideoStream& stream, std::size_t seed)
{
    std::size_t hash = qHash(stream.id, seed);
    hash = detail::combineHash(hash, std::size_t(stream.index));
    hash = detail::combineHash(hash, qHash(stream.codec));
    hash = detail::combineHash(hash, std::size_t(stream.bitrate));
    return detail::combineHash(hash, std::size_t(stream.isInterlaced));
}

} // namespace ConversionEngine
