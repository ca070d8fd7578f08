#include "platform/media/AudioEncoder.h"

#include "platform/media/FFmpegAudioEncoder.h"
#include "platform/media/HeAacAudioEncoder.h"

namespace platform::media
{

std::unique_ptr<AudioEncoder> createAudioEncoder(
    const AudioOutputSettings& settings, AssetFileType fileType, bool globalHeader)
{
    FFmpegAudioEncoder::Config config;
    const bool deep = settings.effectiveBitDepth() == 24;
    switch (settings.codec) {
    case AudioCodec::heAac:
    case AudioCodec::heAacV2:
        // FFmpeg's own AAC encoder has no SBR or PS (asked for the HE
        // profiles it writes plain AAC-LC labelled as HE-AAC): ours adds them.
        return std::make_unique<HeAacAudioEncoder>(settings);
    case AudioCodec::pcm: {
        const bool bigEndian = fileType == AssetFileType::aiff;
        config.encoderName = deep ? (bigEndian ? "pcm_s24be" : "pcm_s24le")
                                  : (bigEndian ? "pcm_s16be" : "pcm_s16le");
        config.sampleFormat = deep ? AV_SAMPLE_FMT_S32 : AV_SAMPLE_FMT_S16;
        break;
    }
    case AudioCodec::aac:
        config.encoderName = "aac";
        config.sampleFormat = AV_SAMPLE_FMT_FLTP;
        config.profile = FF_PROFILE_AAC_LOW;
        config.bitRate = settings.effectiveBitRate();
        break;
    case AudioCodec::alac:
        config.encoderName = "alac";
        config.sampleFormat = deep ? AV_SAMPLE_FMT_S32P : AV_SAMPLE_FMT_S16P;
        config.bitsPerRawSample = deep ? 24 : 0;
        break;
    }
    return std::make_unique<FFmpegAudioEncoder>(config, settings, globalHeader);
}

} // namespace platform::media
