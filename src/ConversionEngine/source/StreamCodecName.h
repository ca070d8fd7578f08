#pragma once

#include "platform/media/AssetTrack.h"

#include <QString>

namespace ConversionEngine
{

// The codec's name by the four-character subtype of its format description:
// 'avc1' "H.264", 'hvc1' "H.265", 'jpeg' "JPEG", 'mp4v' "MPEG-4", '.mp3'
// "MP3", 'aac ' "AAC", 'alac' "ALAC", 'lpcm' "PCM"; "Unknown" for the rest.
QString streamCodecName(uint32_t mediaSubtype, platform::media::TrackKind kind);

} // namespace ConversionEngine
