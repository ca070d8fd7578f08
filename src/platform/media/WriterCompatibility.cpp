/*
 * Decides, before anything is written, whether an encoded audio or video input, or a track copied
 * packet for packet, can go into a file of a given type, giving a MediaError with the reason or
 * nothing. The encode checks consult the container-and-codec table in containerTakes first, then
 * range limits on the settings. The copy check maps the stream's FFmpeg codec id onto the writer's
 * own codec so the same table applies, then asks muxerRefusal. Every refusal goes through refused
 * and so carries the unknown code; only its text tells them apart.
 */
#include "platform/media/WriterCompatibility.h"

#include "platform/media/AudioEncoder.h"
#include "platform/media/MuxerTrial.h"
#include "platform/media/WriterErrors.h"

extern "C" {
#include <libavcodec/codec_desc.h>
}

namespace platform::media
{

namespace
{

MediaError refused(const QString& description)
{
    return WriterErrors::make(MediaErrorCode::unknown, description);
}

// The switch has no default, so a new file type gets no case and falls through to the false below.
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
        // MP4 and M4A take every audio codec but PCM, whichever codecs AudioCodec adds.
        return codec != AudioCodec::pcm;
    case AssetFileType::quickTimeMovie:
        return true;
    }
    return false;
}

// Only QuickTime and MP4 hold video; every audio file type lands in the default and refuses every
// video codec.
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

bool isPcm(AVCodecID id)
{
    // Counts as PCM every FFmpeg id from PCM_S16LE up to, but not including, ADPCM_IMA_QT, so it
    // depends on FFmpeg keeping those ids in one block.
    return id >= AV_CODEC_ID_PCM_S16LE && id < AV_CODEC_ID_ADPCM_IMA_QT;
}

// The writer's own codec for a copied stream's codec, where it has one.
std::optional<AudioCodec> writerAudioCodec(AVCodecID id)
{
    if (id == AV_CODEC_ID_AAC)
        return AudioCodec::aac;
    if (id == AV_CODEC_ID_ALAC)
        return AudioCodec::alac;
    if (isPcm(id))
        return AudioCodec::pcm;
    return std::nullopt;
}

std::optional<VideoCodec> writerVideoCodec(AVCodecID id)
{
    if (id == AV_CODEC_ID_H264)
        return VideoCodec::h264;
    if (id == AV_CODEC_ID_HEVC)
        return VideoCodec::hevc;
    if (id == AV_CODEC_ID_PRORES)
        return VideoCodec::proRes422;
    return std::nullopt;
}

// "an MP4 file", "a MOV file": the container with its article.
QString fileTypeText(AssetFileType fileType)
{
    switch (fileType) {
    case AssetFileType::mpeg4:
    case AssetFileType::appleM4A:
    case AssetFileType::aiff:
        // The types listed here take "an"; the other three break out to "a" below.
        return QStringLiteral("an %1 file").arg(displayName(fileType));
    case AssetFileType::quickTimeMovie:
    case AssetFileType::wave:
    case AssetFileType::coreAudioFormat:
        break;
    }
    return QStringLiteral("a %1 file").arg(displayName(fileType));
}

// A codec's name for messages: FFmpeg's long name ("PCM signed 16-bit
// little-endian"), or its short name when it has none.
QString codecDisplayName(AVCodecID id)
{
    const AVCodecDescriptor* descriptor = avcodec_descriptor_get(id);
    // Not every descriptor has a long name; then the short name from avcodec_get_name is used.
    if (descriptor && descriptor->long_name)
        return QString::fromUtf8(descriptor->long_name);
    return QString::fromLatin1(avcodec_get_name(id));
}

} // namespace

std::optional<MediaError> audioInputProblem(
    AssetFileType fileType, const AudioOutputSettings& settings)
{
    const QString codec = displayName(settings.codec);
    if (!containerTakes(fileType, settings.codec))
        return refused(QStringLiteral("%1 audio cannot be written into a %2 file")
                           .arg(codec, displayName(fileType)));
    // Both ends are allowed: 1000 Hz and 768000 Hz pass, 999 Hz does not.
    if (settings.sampleRate < 1000 || settings.sampleRate > 768000)
        return refused(QStringLiteral("Unsupported sample rate %1 Hz").arg(settings.sampleRate));
    if (settings.channels < 1 || settings.channels > 8)
        return refused(QStringLiteral("Unsupported channel count %1").arg(settings.channels));
    // A mask of zero leaves the layout unset and skips the check; otherwise its set bits must
    // equal the channel count, so mask 0x3 (two bits) fits only 2 channels.
    if (settings.channelLayoutMask != 0
        && __builtin_popcountll(settings.channelLayoutMask) != settings.channels)
        return refused(
            QStringLiteral("The channel layout does not have %1 channels").arg(settings.channels));
    // Only PCM and ALAC carry a bit depth; 20 bits, for one, is refused.
    const bool hasDepth = settings.codec == AudioCodec::pcm || settings.codec == AudioCodec::alac;
    if (hasDepth && settings.effectiveBitDepth() != 16 && settings.effectiveBitDepth() != 24)
        return refused(QStringLiteral("%1 cannot be written with %2 bits per sample")
                           .arg(codec)
                           .arg(settings.effectiveBitDepth()));
    if (settings.codec == AudioCodec::aac && settings.effectiveBitRate() <= 0)
        return refused(QStringLiteral("Invalid AAC bit rate %1").arg(settings.effectiveBitRate()));
    // The encoder's own check runs last, after the general limits have passed.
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
    // Both sides must be even and between 2 and 16384, so 1920×1081 is refused for its odd height.
    if (settings.width < 2 || settings.height < 2 || settings.width % 2 != 0
        || settings.height % 2 != 0 || settings.width > 16384 || settings.height > 16384)
        return refused(QStringLiteral("Unsupported picture size %1×%2")
                           .arg(settings.width)
                           .arg(settings.height));
    const bool bitRateCodec
        = settings.codec == VideoCodec::h264 || settings.codec == VideoCodec::hevc;
    // An unset rate passes; only a set rate of zero or less is refused, and only for H.264 and
    // HEVC.
    if (bitRateCodec && settings.averageBitRate && *settings.averageBitRate <= 0)
        return refused(QStringLiteral("Invalid video bit rate %1").arg(*settings.averageBitRate));
    // An invalid frame duration counts as unset and passes; only a valid one of zero or less is
    // refused.
    if (settings.frameDuration.isValid() && settings.frameDuration.value <= 0)
        return refused(
            QStringLiteral("Invalid frame duration %1").arg(settings.frameDuration.toString()));
    return std::nullopt;
}

std::optional<MediaError> passthroughProblem(AssetFileType fileType, const AssetTrack& track)
{
    const QString kind = track.isVideo() ? QStringLiteral("video") : QStringLiteral("audio");
    const AVCodecParameters* parameters = track.codecParameters.get();
    if (!parameters || parameters->codec_id == AV_CODEC_ID_NONE)
        return refused(
            QStringLiteral("The %1 track has no stream description to copy it from").arg(kind));
    const AVMediaType expectedType = track.isVideo() ? AVMEDIA_TYPE_VIDEO : AVMEDIA_TYPE_AUDIO;
    if (parameters->codec_type != expectedType)
        return refused(QStringLiteral("The %1 track's stream description is not %1").arg(kind));

    const QString cannot
        = QStringLiteral("%1 %2 cannot be copied into %3")
              .arg(codecDisplayName(parameters->codec_id), kind, fileTypeText(fileType));
    // A codec the writer has no name for starts out as taken and is left to the muxer.
    bool takenByRule = true;
    // An unnamed audio codec keeps takenByRule true, while an unnamed video codec is judged as
    // H.264 would be, passing only QuickTime and MP4.
    if (track.isAudio()) {
        if (const std::optional<AudioCodec> codec = writerAudioCodec(parameters->codec_id))
            takenByRule = containerTakes(fileType, *codec);
    } else if (const std::optional<VideoCodec> codec = writerVideoCodec(parameters->codec_id)) {
        takenByRule = containerTakes(fileType, *codec);
    } else {
        // Audio containers hold no pictures at all.
        takenByRule = containerTakes(fileType, VideoCodec::h264);
    }
    if (!takenByRule)
        return refused(cannot);
    // The muxer's reason is appended in parentheses to the same message.
    if (const std::optional<QString> reason = muxerRefusal(fileType, *parameters, track.timeBase))
        return refused(QStringLiteral("%1 (%2)").arg(cannot, *reason));
    return std::nullopt;
}

} // namespace platform::media
