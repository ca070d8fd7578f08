/*
 * Gives code-level and display names for two enumerations, and compares audio bitrates by their
 * kilobit figure.
 */
#include "Quorvane/core/SettingsEnumerations.h"

#include <algorithm>

namespace Quorvane
{

QString caseName(VideoCodec codec)
{
    switch (codec) {
    case VideoCodec::h264:
        return QStringLiteral("h264");
    case VideoCodec::h265:
        return QStringLiteral("h265");
    case VideoCodec::prores422:
        return QStringLiteral("prores422");
    case VideoCodec::prores4444:
        return QStringLiteral("prores4444");
    }
    // A value outside the declared cases, such as a cast integer, yields an empty string.
    return {};
}

QString displayName(AudioHandlingMode mode)
{
    switch (mode) {
    case AudioHandlingMode::passthrough:
        return QStringLiteral("Passthrough");
    case AudioHandlingMode::reencode:
        return QStringLiteral("Re-encode");
    }
    return {};
}

bool audioBitrateListContains(AudioBitrate bitrate, const QList<AudioBitrate>& list)
{
    // Comparison uses the raw kilobit number: 128 matches only an entry whose raw value is also
    // 128.
    const int kbps = rawValue(bitrate);
    return std::any_of(
        list.begin(), list.end(), [kbps](AudioBitrate other) { return rawValue(other) == kbps; });
}

} // namespace Quorvane
