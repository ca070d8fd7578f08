/*
 * Turns the user's audio choices and the source stream description into writer output settings:
 * the codec is mapped, the rate comes from outputSampleRate, the channels and, where it fits, the
 * layout come from the source, and then one codec-specific field is set, either a bit depth or a
 * bit rate.
 */
#include "ConversionEngine/audio/AudioWriterSettings.h"

#include <bit>
#include <cmath>

namespace ConversionEngine
{

using platform::media::AudioOutputSettings;

namespace
{

platform::media::AudioCodec mediaCodec(AudioCodec codec)
{
    switch (codec) {
    case AudioCodec::aac:
        return platform::media::AudioCodec::aac;
    case AudioCodec::alac:
        return platform::media::AudioCodec::alac;
    case AudioCodec::pcm:
        return platform::media::AudioCodec::pcm;
    case AudioCodec::heAac:
        return platform::media::AudioCodec::heAac;
    case AudioCodec::heAacV2:
        return platform::media::AudioCodec::heAacV2;
    }
    // Reached only for a value outside the listed cases, which falls back to PCM.
    return platform::media::AudioCodec::pcm;
}

} // namespace

int AudioWriterSettings::outputSampleRate(SampleRate chosen, double sourceRate)
{
    // The comparison is exact: a 44100 source follows the chosen rate, while 22050 is kept, and
    // 44099.5 is kept and rounded by lround to 44100.
    if (sourceRate == 44100.0 || sourceRate == 48000.0 || sourceRate == 96000.0)
        return static_cast<int>(rawValue(chosen));
    return static_cast<int>(std::lround(sourceRate));
}

int AudioWriterSettings::alacBitDepth(int sourceBitDepth)
{
    // A source without a depth of its own is lossy: its decoder gives floats,
    // finer than 16 bits, and 24 keeps what it decoded.
    if (sourceBitDepth <= 0)
        return 24;
    // Depths of 17 bits and above become 24; depths from 1 to 16 bits become 16.
    return sourceBitDepth > 16 ? 24 : 16;
}

AudioOutputSettings AudioWriterSettings::make(const AudioSettings& settings,
    const platform::media::AudioStreamDescription& source, int sourceBitDepth)
{
    AudioOutputSettings output;
    output.codec = mediaCodec(settings.codec);
    output.sampleRate = outputSampleRate(settings.sampleRate, source.sampleRate);
    output.channels = source.channelsPerFrame;
    // The source layout is passed on only when its set bits match the channel count, for example
    // two bits for two channels; otherwise the field keeps its default.
    if (std::popcount(source.channelLayoutMask) == source.channelsPerFrame)
        output.channelLayoutMask = source.channelLayoutMask;
    switch (settings.codec) {
    case AudioCodec::pcm:
        // Only PCM and ALAC set a bit depth, and only the AAC family sets a bit rate.
        output.bitDepth = settings.bitDepth ? rawValue(*settings.bitDepth) : defaultPcmBitDepth;
        break;
    case AudioCodec::alac:
        output.bitDepth = alacBitDepth(sourceBitDepth);
        break;
    case AudioCodec::aac:
        output.bitRate
            = settings.bitrate ? int64_t { rawValue(*settings.bitrate) } : defaultAacBitRate;
        break;
    case AudioCodec::heAac:
    case AudioCodec::heAacV2:
        // Without a chosen rate the encoder picks its own for the profile.
        if (settings.bitrate)
            output.bitRate = int64_t { rawValue(*settings.bitrate) };
        break;
    }
    return output;
}

} // namespace ConversionEngine
