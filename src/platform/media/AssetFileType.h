#pragma once

#include <QString>
#include <QStringView>

#include <optional>

namespace platform::media
{

// The kinds of file an AssetWriter writes.
enum class AssetFileType {
    mpeg4, // .mp4 (and .m4v)
    quickTimeMovie, // .mov
    appleM4A, // .m4a, audio only
    aiff, // .aiff, PCM big-endian
    wave, // .wav, PCM little-endian (RF64 past 4 GiB)
    coreAudioFormat, // .caf
};

// FFmpeg's muxer for the type: "mp4", "mov", "ipod", "aiff", "wav", "caf".
const char* muxerName(AssetFileType type);

// The type for one of the muxer names above ("m4a" is accepted for "ipod").
std::optional<AssetFileType> assetFileTypeFromName(QStringView name);

// A short name for messages: "MP4", "MOV", "M4A", "AIFF", "WAV", "CAF".
QString displayName(AssetFileType type);

// Whether the container is one of the MPEG-4 family (MP4, MOV, M4A).
bool isMpeg4Family(AssetFileType type);

} // namespace platform::media
