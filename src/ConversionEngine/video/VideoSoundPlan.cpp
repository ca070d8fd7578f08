/*
 * Settles, before the writer starts, what a video output does with the source's sound.
 * planVideoSound copies packets when passthrough is asked and the writer accepts the track,
 * encodes with the chosen audio settings through chosenEncoding, or otherwise uses the AAC of
 * defaultEncoding. chosenEncoding builds settings as for an audio output, throws when the encoder
 * cannot code them, and gives way to AAC when the container cannot hold the codec. Each path
 * prints its decision on the console.
 */
#include "ConversionEngine/video/VideoSoundPlan.h"

#include "ConversionEngine/audio/AudioWriterSettings.h"
#include "ConversionEngine/audio/EncoderLimits.h"
#include "ConversionEngine/errors/ConversionError.h"
#include "ConversionEngine/video/SourceTrackFormats.h"
#include "ConversionEngine/video/VideoAudioSettings.h"
#include "platform/foundation/Console.h"
#include "platform/media/AudioEncoder.h"

namespace ConversionEngine
{

using platform::foundation::Console;
using platform::media::AssetTrack;
using platform::media::AssetWriter;
using platform::media::AudioOutputSettings;

namespace
{

// Rate, channels and bit rate come from videoAudioSettings for the track's source format; this is
// the plan for every fallback and whenever nothing was chosen.
AudioOutputSettings defaultEncoding(const AssetTrack& track)
{
    const VideoAudioSettings aac = videoAudioSettings(sourceAudioFormat(track));
    AudioOutputSettings settings;
    settings.codec = platform::media::AudioCodec::aac;
    settings.sampleRate = aac.sampleRate;
    settings.channels = aac.channels;
    settings.bitRate = aac.bitRate;
    return settings;
}

// Any file type other than mpeg4 is reported as MOV.
QString containerName(const AssetWriter& writer)
{
    return writer.fileType() == platform::media::AssetFileType::mpeg4 ? QStringLiteral("MP4")
                                                                      : QStringLiteral("MOV");
}

// Lossless codecs show their bit depth and lossy ones their bit rate, so 192000 bits per second
// prints "192 kb/s"; a lossy codec without a bit rate shows its name alone.
QString encodingText(const AudioOutputSettings& settings)
{
    QString text = platform::media::displayName(settings.codec);
    if (settings.codec == platform::media::AudioCodec::pcm
        || settings.codec == platform::media::AudioCodec::alac)
        text += QStringLiteral(" %1-bit").arg(settings.effectiveBitDepth());
    else if (settings.bitRate)
        text += QLatin1Char(' ') + QString::number(static_cast<double>(*settings.bitRate) / 1000.0)
            + QStringLiteral(" kb/s");
    return text;
}

VideoSoundPlan chosenEncoding(
    const AssetWriter& writer, const AssetTrack& track, const AudioSettings& chosen)
{
    const std::optional<SourceAudioFormat> source = sourceAudioFormat(track);
    // A track with no readable format or no channels takes the default AAC with no level target.
    if (!source || source->channelsPerFrame < 1)
        return { false, defaultEncoding(track), AudioLevelTarget::none() };

    VideoSoundPlan plan { false,
        AudioWriterSettings::make(chosen, *track.formatDescriptions.front().audio, track.bitDepth),
        chosen.levelProcessing };
    // A video output names the rate chosen: sound at half or twice the CD
    // rate takes it, as the default sound of a video output does, where an
    // audio output would keep it.
    if (source->sampleRate == 22050.0 || source->sampleRate == 88200.0)
        plan.encoding.sampleRate = static_cast<int>(rawValue(chosen.sampleRate));
    // Prints each line that EncoderLimits::fit returns for the encoding and the chosen rate.
    for (const QString& line :
        EncoderLimits::fit(plan.encoding, static_cast<int>(rawValue(chosen.sampleRate))))
        Console::line(line);

    // What the encoder cannot code is refused as for an audio output.
    if (const std::optional<QString> problem
        = platform::media::audioEncoderProblem(plan.encoding, writer.fileType()))
        throw ConversionError::conversionFailed(
            QStringLiteral("Cannot add writer input - ") + *problem);
    // This check comes after the encoder's, so settings the encoder refuses throw even where the
    // container would refuse them too. A container refusal replaces only the encoding, keeps the
    // chosen level target, and skips the source and output lines.
    if (!writer.canAddInput(plan.encoding)) {
        Console::line(
            QStringLiteral("⚠️ %1 cannot hold %2 sound - encoding AAC instead")
                .arg(containerName(writer), platform::media::displayName(plan.encoding.codec)));
        plan.encoding = defaultEncoding(track);
        return plan;
    }
    Console::line(QStringLiteral("🎵 Source Audio: ") + QString::number(source->channelsPerFrame)
        + QStringLiteral(" ch, ") + QString::number(static_cast<qint64>(source->sampleRate))
        + QStringLiteral(" Hz"));
    Console::line(QStringLiteral("🎵 Output Audio: ") + QString::number(plan.encoding.channels)
        + QStringLiteral(" ch, ") + QString::number(plan.encoding.sampleRate)
        + QStringLiteral(" Hz, ") + encodingText(plan.encoding));
    return plan;
}

} // namespace

VideoSoundPlan planVideoSound(
    const AssetWriter& writer, const AssetTrack& track, const VideoSoundSettings& sound)
{
    if (sound.passthrough) {
        // An empty result means the writer can copy the track; the encoding is then left
        // default-constructed, since copying never reads it.
        const std::optional<platform::media::MediaError> problem = writer.passthroughProblem(track);
        if (!problem) {
            Console::line(QStringLiteral("🎵 Audio passthrough: copying the source's ")
                + track.codecName + QStringLiteral(" sound unchanged"));
            return { true, {}, AudioLevelTarget::none() };
        }
        Console::line(QStringLiteral("⚠️ Audio passthrough: ") + problem->description
            + QStringLiteral(" - encoding AAC instead"));
        // A refused passthrough falls back to the default AAC, not to sound.encoding, and has no
        // level target.
        return { false, defaultEncoding(track), AudioLevelTarget::none() };
    }
    if (sound.encoding)
        return chosenEncoding(writer, track, *sound.encoding);
    return { false, defaultEncoding(track), AudioLevelTarget::none() };
}

} // namespace ConversionEngine
