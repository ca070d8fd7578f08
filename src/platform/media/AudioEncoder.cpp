/*
 * Chooses and configures the audio encoder for a codec and container. HE-AAC goes to its own
 * encoder and every other codec to FFmpeg's, through one config built the same way for the
 * settings check and for the factory. A check that passes therefore describes the encoder that is
 * then created.
 */
#include "platform/media/AudioEncoder.h"

#include "platform/media/FFmpegAudioEncoder.h"
#include "platform/media/heaac/HeAacAudioEncoder.h"

#include <algorithm>

namespace platform::media
{

namespace
{

bool isHeAac(AudioCodec codec)
{
    return codec == AudioCodec::heAac || codec == AudioCodec::heAacV2;
}

// Which of FFmpeg's encoders codes `settings` in a file of `fileType`, and how.
FFmpegAudioEncoder::Config ffmpegConfig(const AudioOutputSettings& settings, AssetFileType fileType)
{
    FFmpegAudioEncoder::Config config;
    const bool deep = settings.effectiveBitDepth() == 24;
    switch (settings.codec) {
    case AudioCodec::heAac:
    case AudioCodec::heAacV2:
        // Left empty: createAudioEncoder and audioEncoderProblem send HE-AAC to its own encoder
        // before this config would be used.
        break;
    case AudioCodec::pcm: {
        // AIFF stores big-endian PCM; every other container gets little-endian.
        const bool bigEndian = fileType == AssetFileType::aiff;
        config.encoderName = deep ? (bigEndian ? "pcm_s24be" : "pcm_s24le")
                                  : (bigEndian ? "pcm_s16be" : "pcm_s16le");
        // 24-bit PCM is fed to the encoder as 32-bit samples.
        config.sampleFormat = deep ? AV_SAMPLE_FMT_S32 : AV_SAMPLE_FMT_S16;
        break;
    }
    case AudioCodec::aac:
        config.encoderName = "aac";
        config.sampleFormat = AV_SAMPLE_FMT_FLTP;
        config.profile = FF_PROFILE_AAC_LOW;
        config.bitRate = std::min(settings.effectiveBitRate(),
            highestAacBitRate(settings.sampleRate, settings.channels));
        break;
    case AudioCodec::alac:
        config.encoderName = "alac";
        config.sampleFormat = deep ? AV_SAMPLE_FMT_S32P : AV_SAMPLE_FMT_S16P;
        // Tells the encoder that only 24 of the 32 bits in each planar sample carry data.
        config.bitsPerRawSample = deep ? 24 : 0;
        break;
    }
    return config;
}

} // namespace

std::unique_ptr<AudioEncoder> createAudioEncoder(
    const AudioOutputSettings& settings, AssetFileType fileType, bool globalHeader)
{
    // FFmpeg's own AAC encoder has no SBR or PS (asked for the HE profiles it
    // writes plain AAC-LC labelled as HE-AAC): ours adds them.
    if (isHeAac(settings.codec))
        return std::make_unique<HeAacAudioEncoder>(settings);
    return std::make_unique<FFmpegAudioEncoder>(
        ffmpegConfig(settings, fileType), settings, globalHeader);
}

std::optional<float> largestEncodableSample(AudioCodec codec)
{
    constexpr float aacLargestSample = 1e4f; // 80 dB above full scale
    if (codec == AudioCodec::aac || isHeAac(codec))
        return aacLargestSample;
    return std::nullopt;
}

int64_t highestAacBitRate(int sampleRate, int channels)
{
    constexpr int64_t bitsPerChannelInAFrame = 6144;
    constexpr int64_t frameSamples = 1024;
    // Multiplied out before dividing so no fraction is lost: stereo at 48 kHz gives 6144 × 2 ×
    // 48000 / 1024 = 576000 bit/s.
    return bitsPerChannelInAFrame * channels * sampleRate / frameSamples;
}

std::optional<QString> audioEncoderProblem(
    const AudioOutputSettings& settings, AssetFileType fileType)
{
    if (isHeAac(settings.codec))
        return HeAacAudioEncoder::settingsProblem(settings);
    return FFmpegAudioEncoder::settingsProblem(ffmpegConfig(settings, fileType), settings);
}

} // namespace platform::media
