#include "platform/media/WriterCompatibility.h"

#include "platform/media/AudioEncoder.h"
#include "platform/media/WriterErrors.h"

namespace platform::media
{

namespace
{

MediaError refused(const QString& description)
{
    return WriterErrors::make(MediaErrorCode::unknown, description);
}

bool containerTakes(AssetFileType fileType, AudioCodec codec)
{
    switch (fileType) {
    case AssetFileType::aiff:
    case AssetFileType::wave:
        return codec == AudioCodec::pcm;
    case AssetFileType::coreAudioFormat:
        return codec == AudioCodec::pcm || codec == AudioCodec::alac;
    case AssetFileType::appleM4A:
    case AssetFileType::mpeg4:
        return codec != AudioCodec::pcm;
    case AssetFileType::quickTimeMovie:
        return true;
    }
    return false;
}

bool containerTakes(AssetFileType fileType, VideoCodec codec)
{
    switch (fileType) {
    case AssetFileType::quickTimeMovie:
        return true;
    case AssetFileType::mpeg4:
        return codec == VideoCodec::h264 || codec == VideoCodec::hevc;
    default:
        return false;
    }
}

} // namespace

std::optional<MediaError> audioInputProblem(
    AssetFileType fileType, const AudioOutputSettings& settings)
{
    const QString codec = displayName(settings.codec);
    if (!containerTakes(fileType, settings.codec))
        return refused(QStringLiteral("%1 audio cannot be written into a %2 file")
                           .arg(codec, displayName(fileType)));
    if (settings.sampleRate < 1000 || settings.sampleRate > 768000)
        return refused(QStringLiteral("Unsupported sample rate %1 Hz").arg(settings.sampleRate));
    if (settings.channels < 1 || settings.channels > 8)
        return refused(QStringLiteral("Unsupported channel count %1").arg(settings.channels));
    if (settings.channelLayoutMask != 0
        && __builtin_popcountll(settings.channelLayoutMask) != settings.channels)
        return refused(
            QStringLiteral("The channel layout does not have %1 channels").arg(settings.channels));
    const bool hasDepth = settings.codec == AudioCodec::pcm || settings.codec == AudioCodec::alac;
    if (hasDepth && settings.effectiveBitDepth() != 16 && settings.effectiveBitDepth() != 24)
        return refused(QStringLiteral("%1 cannot be written with %2 bits per sample")
                           .arg(codec)
                           .arg(settings.effectiveBitDepth()));
    if (settings.codec == AudioCodec::aac && settings.effectiveBitRate() <= 0)
        return refused(QStringLiteral("Invalid AAC bit rate %1").arg(settings.effectiveBitRate()));
    if (const std::optional<QString> problem = audioEncoderProblem(settings, fileType))
        return refused(*problem);
    return std::nullopt;
}

std::optional<MediaError> videoInputProblem(
    AssetFileType fileType, const VideoOutputSettings& settings)
{
    if (!containerTakes(fileType, settings.codec))
        return refused(QStringLiteral("%1 video cannot be written into a %2 file")
                           .arg(displayName(settings.codec), displayName(fileType)));
    if (settings.width < 2 || settings.height < 2 || settings.width % 2 != 0
        || settings.height % 2 != 0 || settings.width > 16384 || settings.height > 16384)
        return refused(QStringLiteral("Unsupported picture size %1×%2")
                           .arg(settings.width)
                           .arg(settings.height));
    const bool bitRateCodec
        = settings.codec == VideoCodec::h264 || settings.codec == VideoCodec::hevc;
    if (bitRateCodec && settings.averageBitRate && *settings.averageBitRate <= 0)
        return refused(QStringLiteral("Invalid video bit rate %1").arg(*settings.averageBitRate));
    if (settings.frameDuration.isValid() && settings.frameDuration.value <= 0)
        return refused(
            QStringLiteral("Invalid frame duration %1").arg(settings.frameDuration.toString()));
    return std::nullopt;
}

} // namespace platform::media
