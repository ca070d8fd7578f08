#pragma once

#include "platform/media/VideoOutputSettings.h"

#include <QString>

namespace platform::media
{

// The HDR10 static metadata of the video stream `streamIndex` of `path`: what
// the container states (mastering display and light level boxes), else what
// the first decoded picture carries (the SEI of an HEVC or AV1 stream). Best
// effort: a file that cannot be read gives what was found, possibly nothing.
HdrStaticMetadata readHdrStaticMetadata(const QString& path, int streamIndex);

} // namespace platform::media
