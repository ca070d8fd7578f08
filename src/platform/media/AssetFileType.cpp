/*
 * Maps each AssetFileType to FFmpeg's muxer name and to a display name, and maps a name back to a
 * type. assetFileTypeFromName inverts muxerName by trying the listed types, so the two agree for
 * every type in that list.
 */
#include "platform/media/AssetFileType.h"

namespace platform::media
{

const char* muxerName(AssetFileType type)
{
    switch (type) {
    case AssetFileType::mpeg4:
        return "mp4";
    case AssetFileType::quickTimeMovie:
        return "mov";
    case AssetFileType::appleM4A:
        return "ipod";
    case AssetFileType::aiff:
        return "aiff";
    case AssetFileType::wave:
        return "wav";
    case AssetFileType::coreAudioFormat:
        return "caf";
    }
    // Reached only for a value outside the enumerators, such as a cast integer.
    return "";
}

std::optional<AssetFileType> assetFileTypeFromName(QStringView name)
{
    // Every enumerator must be in this list, or its muxer name is never recognised.
    for (AssetFileType type :
        { AssetFileType::mpeg4, AssetFileType::quickTimeMovie, AssetFileType::appleM4A,
            AssetFileType::aiff, AssetFileType::wave, AssetFileType::coreAudioFormat }) {
        if (name == QLatin1String(muxerName(type)))
            return type;
    }
    // Alias checked after the muxer names: "m4a" gives the type whose muxer is "ipod".
    if (name == QLatin1String("m4a"))
        return AssetFileType::appleM4A;
    return std::nullopt;
}

QString displayName(AssetFileType type)
{
    switch (type) {
    case AssetFileType::mpeg4:
        return QStringLiteral("MP4");
    case AssetFileType::quickTimeMovie:
        return QStringLiteral("MOV");
    case AssetFileType::appleM4A:
        return QStringLiteral("M4A");
    case AssetFileType::aiff:
        return QStringLiteral("AIFF");
    case AssetFileType::wave:
        return QStringLiteral("WAV");
    case AssetFileType::coreAudioFormat:
        return QStringLiteral("CAF");
    }
    return {};
}

// True for MP4, MOV and M4A only; AIFF, WAV and CAF are false.
bool isMpeg4Family(AssetFileType type)
{
    return type == AssetFileType::mpeg4 || type == AssetFileType::quickTimeMovie
        || type == AssetFileType::appleM4A;
}

} // namespace platform::media
