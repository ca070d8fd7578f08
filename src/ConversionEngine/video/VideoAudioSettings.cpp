/*
 * Turns the source's optional audio description into AAC output settings: a listed sample rate is
 * kept, the channel count is capped at six, the bit rate scales with the channels, and both the
 * source and the output are printed.
 */
#include "ConversionEngine/video/VideoAudioSettings.h"

#include "platform/foundation/Console.h"

#include <algorithm>
#include <cmath>

namespace ConversionEngine
{

namespace
{

constexpr int maximumChannels = 6;
constexpr int64_t bitRatePerChannel = 128000;

QString rateText(double sampleRate)
{
    // Only a finite rate below 1e15 is cast to qint64, where the cast is defined; NaN, infinities
    // and anything larger print as 0.
    if (std::isfinite(sampleRate) && std::fabs(sampleRate) < 1e15)
        return QString::number(static_cast<qint64>(sampleRate));
    return QStringLiteral("0");
}

} // namespace

VideoAudioSettings videoAudioSettings(const std::optional<SourceAudioFormat>& source)
{
    VideoAudioSettings settings;
    if (!source || source->channelsPerFrame < 1)
        return settings;

    const double rate = source->sampleRate;
    if (rate == 44100.0 || rate == 48000.0 || rate == 96000.0)
        settings.sampleRate = static_cast<int>(rate);
    // For example, 8 source channels give 6, and 6 × 128000 = 768000 bit/s; the product is
    // computed in int64_t.
    settings.channels = std::min(source->channelsPerFrame, maximumChannels);
    settings.bitRate = settings.channels * bitRatePerChannel;

    using platform::foundation::Console;
    Console::line(QStringLiteral("🎵 Source Audio: ") + QString::number(source->channelsPerFrame)
        + QStringLiteral(" ch, ") + rateText(rate) + QStringLiteral(" Hz"));
    Console::line(QStringLiteral("🎵 Output Audio: ") + QString::number(settings.channels)
        + QStringLiteral(" ch, ") + QString::number(settings.sampleRate) + QStringLiteral(" Hz"));
    return settings;
}

} // namespace ConversionEngine
