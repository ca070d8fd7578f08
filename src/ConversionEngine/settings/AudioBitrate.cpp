/*
 * Derives a label and three AAC suitability checks from each bit rate's raw value in bits per
 * second.
 */
#include "ConversionEngine/settings/AudioBitrate.h"

namespace ConversionEngine
{

QString displayName(AudioBitrate bitrate)
{
    // Integer division, so 128000 shows as "128 kbps".
    return QString::number(rawValue(bitrate) / 1000) + QStringLiteral(" kbps");
}

bool isOptimalForAAC(AudioBitrate bitrate)
{
    return rawValue(bitrate) >= 128000;
}

bool isOptimalForHEAAC(AudioBitrate bitrate)
{
    const int bps = rawValue(bitrate);
    // Both ends are inclusive: kbps24, kbps32, kbps48 and kbps64 pass.
    return bps >= 24000 && bps <= 64000;
}

bool isOptimalForHEAACv2(AudioBitrate bitrate)
{
    return rawValue(bitrate) <= 32000;
}

} // namespace ConversionEngine
