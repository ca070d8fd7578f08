/*
 * Maps each audio container to its extension, muxer name and compression flag, and maps a codec to
 * its four-character format identifier packed into a 32-bit integer.
 */
#include "ConversionEngine/settings/AudioFormat.h"

namespace ConversionEngine
{

namespace
{
// Packs the four characters big-endian, with the first character in the top byte; the uint8_t cast
// keeps a byte above 127 from sign-extending into the higher bits.
constexpr uint32_t fourCharCode(const char (&code)[5])
{
    return (uint32_t(uint8_t(code[0])) << 24) | (uint32_t(uint8_t(code[1])) << 16)
        | (uint32_t(uint8_t(code[2])) << 8) | uint32_t(uint8_t(code[3]));
}
} // namespace

QString fileExtension(AudioFormat format)
{
    return rawValue(format);
}

QString fileType(AudioFormat format)
{
    switch (format) {
    case AudioFormat::aiff:
        return QStringLiteral("aiff");
    case AudioFormat::wav:
        return QStringLiteral("wav");
    case AudioFormat::m4a:
        return QStringLiteral("ipod");
    case AudioFormat::caf:
        return QStringLiteral("caf");
    }
    return {};
}

bool isCompressed(AudioFormat format)
{
    return rawValue(format) == QStringLiteral("m4a");
}

uint32_t appleAudioFormatID(AudioFormat /*format*/, AudioCodec codec)
{
    switch (codec) {
    case AudioCodec::aac:
        return fourCharCode("aac ");
    case AudioCodec::alac:
        return fourCharCode("alac");
    case AudioCodec::pcm:
        return fourCharCode("lpcm");
    case AudioCodec::heAac:
        return fourCharCode("aach");
    case AudioCodec::heAacV2:
        return fourCharCode("aacp");
    }
    // Reached only for a value outside the enum.
    return 0;
}

} // namespace ConversionEngine
