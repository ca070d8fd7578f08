#pragma once

#include "platform/media/AssetTrack.h"

#include <QString>

namespace platform::media
{

// The field order of the video stream `streamIndex` of `path` as its first
// decoded pictures are flagged: what a deinterlacer reads from the frames
// when the container declares nothing (DV in .dv, .avi or .mov is interlaced,
// bottom field first, and says so only in its frames). Interlaced when most
// of the first pictures are; Unknown when no picture could be decoded. Best
// effort: a file that cannot be read gives Unknown, and the conversion
// itself reports why.
FieldOrder decodedFieldOrder(const QString& path, int streamIndex);

} // namespace platform::media
