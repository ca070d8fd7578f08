#include "platform/media/AssetTrack.h"

namespace platform::media
{

// Spells the code as four characters, high byte first, so fourCharCode("avc1") reads back as
// "avc1"; zero gives an empty string.
QString FormatDescription::mediaSubtypeText() const
{
    if (mediaSubtype == 0)
        return {};
    QString text;
    for (int shift = 24; shift >= 0; shift -= 8)
        text += QChar(char((mediaSubtype >> shift) & 0xff));
    return text;
}

} // namespace platform::media
