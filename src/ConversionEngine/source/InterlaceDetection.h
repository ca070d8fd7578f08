#pragma once

#include "ConversionEngine/settings/FieldDominance.h"

#include "platform/media/AssetTrack.h"

#include <QString>

#include <optional>

namespace ConversionEngine
{

// Whether a video track is interlaced: the format description's own flags
// ("IsInterlaced", "CVFieldCount", "FieldCount") when it has them, else a
// heuristic over the file name and the picture's size and rate. Writes one
// console line saying which rule decided (the heuristic may add one of its own).
// `fileName` is the last path component of the file; empty skips the name rule.
bool detectInterlacing(const platform::media::AssetTrack& track,
    const platform::media::FormatDescription& description, const QString& fileName);

// The field order: "FieldDetail", else "FieldCount", else interlace
// detection again (top field first when interlaced).
std::optional<FieldDominance> detectFieldDominance(const platform::media::AssetTrack& track,
    const platform::media::FormatDescription& description, const QString& fileName);

} // namespace ConversionEngine
