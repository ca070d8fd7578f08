/*
 * Tables of what the audio codec, bit-rate and bit-depth menus offer and how their rows read, each
 * chosen by a switch on the codec or, for codec rows, the container. The compressed codecs (AAC,
 * HE-AAC, HE-AAC v2) get their own rate lists, recommended subsets and hint texts. ALAC and PCM
 * fall through each switch to the full rate list, no recommendation and empty texts. No state is
 * kept.
 */
#include "Quorvane/mainwindow/AudioBitrateOffer.h"

namespace Quorvane
{

using enum AudioBitrate;

QList<AudioBitrate> offeredAudioBitrates(AudioCodec codec)
{
    // Each compressed codec gets seven rates, one step lower per codec: AAC runs from 32 to 320,
    // HE-AAC from 24 to 256, and HE-AAC v2 from 16 to 192.
    switch (codec) {
    case AudioCodec::aac:
        return { kbps32, kbps48, kbps64, kbps128, kbps192, kbps256, kbps320 };
    case AudioCodec::heAac:
        return { kbps24, kbps32, kbps48, kbps64, kbps128, kbps192, kbps256 };
    case AudioCodec::heAacV2:
        return { kbps16, kbps24, kbps32, kbps48, kbps64, kbps128, kbps192 };
    case AudioCodec::alac:
    case AudioCodec::pcm:
        break;
    }
    // ALAC and PCM reach here through the break, as would any value no case names; they get all
    // nine rates.
    return { kbps16, kbps24, kbps32, kbps48, kbps64, kbps128, kbps192, kbps256, kbps320 };
}

bool isRecommendedAudioBitrate(AudioBitrate bitrate, AudioCodec codec)
{
    switch (codec) {
    case AudioCodec::aac:
        // AAC marks 128 kbps and up, so 64 kbps is offered but unmarked.
        return QList<AudioBitrate> { kbps128, kbps192, kbps256, kbps320 }.contains(bitrate);
    case AudioCodec::heAac:
        return audioBitrateListContains(bitrate, { kbps24, kbps32, kbps48, kbps64 });
    case AudioCodec::heAacV2:
        return audioBitrateListContains(bitrate, { kbps16, kbps24, kbps32 });
    case AudioCodec::alac:
    case AudioCodec::pcm:
        break;
    }
    // Lossless codecs have no recommended rate, so no row of theirs gets a mark.
    return false;
}

QString bitrateOptionLabel(AudioBitrate bitrate, AudioCodec codec)
{
    // Example: kbps192 reads "192 kbps ✓" under AAC, but plain "192 kbps" under HE-AAC, whose
    // marked rates stop at 64.
    QString text = QString::number(rawValue(bitrate)) + QStringLiteral(" kbps");
    if (isRecommendedAudioBitrate(bitrate, codec))
        text += QStringLiteral(" ✓");
    return text;
}

QString videoCardBitrateRecommendation(AudioCodec codec)
{
    switch (codec) {
    case AudioCodec::aac:
        return QStringLiteral("Recommended: 128+ kbps (high quality)");
    case AudioCodec::heAac:
        return QStringLiteral("Recommended: 24-64 kbps (mobile streaming)");
    case AudioCodec::heAacV2:
        return QStringLiteral("Recommended: 16-32 kbps (stereo only)");
    case AudioCodec::alac:
    case AudioCodec::pcm:
        break;
    }
    return {};
}

QString audioCardBitrateCaption(AudioCodec codec)
{
    switch (codec) {
    case AudioCodec::aac:
        return QStringLiteral("Recommended: 128+ kbps for high quality");
    case AudioCodec::heAac:
        return QStringLiteral("Recommended: 24-64 kbps (32-48 kbps optimal)");
    case AudioCodec::heAacV2:
        return QStringLiteral("Recommended: 16-32 kbps (stereo only)");
    case AudioCodec::alac:
    case AudioCodec::pcm:
        break;
    }
    return {};
}

bool showsBitrateMenu(AudioCodec codec)
{
    return codec == AudioCodec::aac || codec == AudioCodec::heAac || codec == AudioCodec::heAacV2;
}

bool showsBitDepthMenu(AudioCodec codec)
{
    return codec == AudioCodec::pcm;
}

QString sampleRateOptionLabel(SampleRate rate)
{
    return rawValue(rate);
}

QString bitDepthOptionLabel(BitDepth depth)
{
    return QString::number(rawValue(depth)) + QStringLiteral("-bit");
}

QString videoCardAudioCodecLabel(AudioCodec codec)
{
    switch (codec) {
    case AudioCodec::aac:
        return QStringLiteral("AAC (MP4/MOV) - Compressed");
    case AudioCodec::heAac:
        return QStringLiteral("HE-AAC (MP4/MOV) - High Efficiency");
    case AudioCodec::heAacV2:
        return QStringLiteral("HE-AAC v2 (MP4/MOV) - Ultra Efficient");
    case AudioCodec::alac:
        return QStringLiteral("ALAC (MP4/MOV) - Lossless");
    case AudioCodec::pcm:
        return QStringLiteral("PCM (MOV only) - Uncompressed");
    }
    return {};
}

QList<AudioCodecOption> audioCodecOptions(AudioFormat format)
{
    // The container is told apart by its raw value: only "m4a" offers a choice of codec, and every
    // other container gets the single PCM row.
    if (rawValue(format) == QStringLiteral("m4a")) {
        return {
            { QStringLiteral("AAC (Compressed)"), AudioCodec::aac },
            { QStringLiteral("HE-AAC (High Efficiency)"), AudioCodec::heAac },
            { QStringLiteral("HE-AAC v2 (High Efficiency v2)"), AudioCodec::heAacV2 },
            { QStringLiteral("ALAC (Lossless)"), AudioCodec::alac },
        };
    }
    return { { QStringLiteral("PCM (Uncompressed)"), AudioCodec::pcm } };
}

} // namespace Quorvane
