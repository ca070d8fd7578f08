/*
 * Turns a format description's four-character subtype into a display name. Video tracks are
 * checked against the video codes only, and every other kind against the audio codes only. Any
 * code outside the matched set gives "Unknown".
 */
#include "ConversionEngine/source/StreamCodecName.h"

using platform::media::fourCharCode;
using platform::media::TrackKind;

namespace ConversionEngine
{

QString streamCodecName(uint32_t mediaSubtype, TrackKind kind)
{
    // Any kind other than Video falls into the audio branch. So a video track carrying 'lpcm' gets
    // "Unknown", and so does an audio track carrying 'avc1'.
    if (kind == TrackKind::Video) {
        if (mediaSubtype == fourCharCode("avc1"))
            return QStringLiteral("H.264");
        if (mediaSubtype == fourCharCode("hvc1"))
            return QStringLiteral("H.265");
        if (mediaSubtype == fourCharCode("jpeg"))
            return QStringLiteral("JPEG");
        if (mediaSubtype == fourCharCode("mp4v"))
            return QStringLiteral("MPEG-4");
    } else {
        if (mediaSubtype == fourCharCode(".mp3"))
            return QStringLiteral("MP3");
        if (mediaSubtype == fourCharCode("aac "))
            return QStringLiteral("AAC");
        if (mediaSubtype == fourCharCode("alac"))
            return QStringLiteral("ALAC");
        if (mediaSubtype == fourCharCode("lpcm"))
            return QStringLiteral("PCM");
    }
    return QStringLiteral("Unknown");
}

} // namespace ConversionEngine
