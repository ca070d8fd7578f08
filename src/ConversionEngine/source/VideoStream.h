#pragma once

#include "ConversionEngine/settings/DeinterlacingSettings.h"
#include "ConversionEngine/settings/FieldDominance.h"

#include "platform/media/Asset.h"

#include <QSizeF>
#include <QString>
#include <QUuid>

#include <cstdint>
#include <optional>

namespace ConversionEngine
{

// One video track of an inspected file.
struct VideoStream {
    QUuid id;
    int index = 0; // position among the file's video tracks, from 0
    QString codec; // "H.264", "H.265", "JPEG", "MPEG-4" or "Unknown"
    QSizeF resolution;
    double frameRate = 0;
    int64_t bitrate = 0; // estimated data rate, whole bits per second
    bool isInterlaced = false;
    std::optional<FieldDominance> fieldDominance;
    double aspectRatio = 0; // width / height

    // Describes `track` of `asset` (a fresh id). Throws MediaFileError
    // (invalidVideoTrack) for a track without a format description.
    static VideoStream fromTrack(
        const platform::media::Asset& asset, const platform::media::AssetTrack& track, int index);

    bool operator==(const VideoStream&) const = default;
};

// The deinterlacing to recommend for an inspected stream: none for
// progressive material; for interlaced material the stream's own field order
// and a method chosen by size, then rate.
DeinterlacingSettings automaticDeinterlacingSettings(const VideoStream& stream);

std::size_t qHash(const VideoStream& stream, std::size_t seed = 0);

} // namespace ConversionEngine
