/*
 * Gathers a source track's video and audio format facts and derives the source's frame duration
 * from its nominal rate. Video facts come from the track, and the coded size and three colour
 * extensions come from the first format description when there is one. Audio facts exist only when
 * that first description carries an audio stream description.
 */
#include "ConversionEngine/video/SourceTrackFormats.h"

#include "ConversionEngine/settings/VideoFrameRate.h"

#include <cmath>

namespace ConversionEngine
{

using platform::media::AssetTrack;
using platform::media::MediaTime;
namespace FormatExtension = platform::media::FormatExtension;

namespace
{

std::optional<QString> textExtension(const QVariantMap& extensions, const QString& key)
{
    const QVariant value = extensions.value(key);
    // A missing key or a value of any type other than a string gives none.
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    return value.toString();
}

} // namespace

SourceVideoFormat sourceVideoFormat(const AssetTrack& track)
{
    SourceVideoFormat format;
    format.naturalWidth = track.width;
    format.naturalHeight = track.height;
    format.sampleAspectRatio = track.sampleAspectRatio;
    format.colour = sourceColour(track);
    // Without a description, hasFormatDescription stays false and the coded size and extensions
    // keep their defaults.
    if (track.formatDescriptions.empty())
        return format;
    const platform::media::FormatDescription& description = track.formatDescriptions.front();
    format.hasFormatDescription = true;
    format.codedWidth = description.width;
    format.codedHeight = description.height;
    format.colorPrimaries = textExtension(description.extensions, FormatExtension::colorPrimaries);
    format.transferFunction
        = textExtension(description.extensions, FormatExtension::transferFunction);
    format.yCbCrMatrix = textExtension(description.extensions, FormatExtension::yCbCrMatrix);
    return format;
}

std::optional<SourceAudioFormat> sourceAudioFormat(const AssetTrack& track)
{
    // Only the first description is consulted, as for video.
    if (track.formatDescriptions.empty() || !track.formatDescriptions.front().audio)
        return std::nullopt;
    const platform::media::AudioStreamDescription& audio = *track.formatDescriptions.front().audio;
    return SourceAudioFormat { audio.sampleRate, audio.channelsPerFrame };
}

MediaTime sourceFrameDuration(float nominalFrameRate)
{
    const double rate = nominalFrameRate;
    // NaN, infinity, zero and negative rates have no duration.
    if (!std::isfinite(rate) || rate <= 0)
        return MediaTime::invalid();
    // A rate that matches a listed one takes that rate's own duration, not 1/rate.
    const VideoFrameRate listed = videoFrameRateFromNumeric(rate);
    if (listed != VideoFrameRate::source)
        return frameDuration(listed);
    // Any other rate is rounded into 90 kHz ticks; for example, 7.3 fps gives about 0.137 s. A
    // rate high enough to round to zero ticks yields invalid.
    const MediaTime duration = MediaTime::fromSeconds(1.0 / rate, 90000);
    return duration.value > 0 ? duration : MediaTime::invalid();
}

} // namespace ConversionEngine
