/*
 * Chooses channel layouts for audio encoders. `requestedChannelLayout` turns settings into a
 * native-order layout. `encoderChannelLayout` then matches it to what the codec accepts: AAC is
 * relabelled to a numbered configuration when possible, while other encoders are matched against
 * their listed layouts.
 */
#include "platform/media/EncoderChannelLayout.h"

namespace platform::media
{

AVChannelLayout requestedChannelLayout(const AudioOutputSettings& settings)
{
    AVChannelLayout layout {};
    // A zero mask, or one FFmpeg rejects, falls back to the default layout for the channel count.
    if (settings.channelLayoutMask == 0
        || av_channel_layout_from_mask(&layout, settings.channelLayoutMask) < 0)
        av_channel_layout_default(&layout, settings.channels);
    return layout;
}

namespace
{

// The layouts FFmpeg's AAC encoder codes by a channel configuration number.
constexpr uint64_t aacConfigurations[]
    = { AV_CH_LAYOUT_MONO, AV_CH_LAYOUT_STEREO, AV_CH_LAYOUT_SURROUND, AV_CH_LAYOUT_4POINT0,
          AV_CH_LAYOUT_5POINT0_BACK, AV_CH_LAYOUT_5POINT1_BACK, AV_CH_LAYOUT_7POINT1 };

constexpr uint64_t sidePair = AV_CH_SIDE_LEFT | AV_CH_SIDE_RIGHT;
constexpr uint64_t backPair = AV_CH_BACK_LEFT | AV_CH_BACK_RIGHT;

bool isAacConfiguration(uint64_t mask)
{
    for (const uint64_t configuration : aacConfigurations)
        if (mask == configuration)
            return true;
    return false;
}

AVChannelLayout aacChannelLayout(const AVChannelLayout& requested)
{
    if (requested.order != AV_CHANNEL_ORDER_NATIVE)
        return requested;
    const uint64_t mask = requested.u.mask;
    // Only a non-configuration layout that has both side channels and no back channels can be
    // relabelled; anything else is returned unchanged.
    if (isAacConfiguration(mask) || (mask & sidePair) != sidePair || (mask & backPair) != 0)
        return requested;
    // For example, 5.1 with side channels (FL FR FC LFE SL SR) becomes FL FR FC LFE BL BR, which
    // is the 5.1 back configuration.
    const uint64_t surround = (mask & ~sidePair) | backPair;
    if (!isAacConfiguration(surround))
        return requested;
    // The channels are relabelled, not moved: the side pair must stand
    // where the back pair does in native order, with no channel in between.
    AVChannelLayout relabelled {};
    av_channel_layout_from_mask(&relabelled, surround);
    // Compares channel by channel in index order. In the 5.1 example, index 4 is SL against BL and
    // index 5 is SR against BR, so all indices match.
    for (int i = 0; i < requested.nb_channels; ++i) {
        const AVChannel from = av_channel_layout_channel_from_index(&requested, unsigned(i));
        const AVChannel to = av_channel_layout_channel_from_index(&relabelled, unsigned(i));
        const bool same = from == to || (from == AV_CHAN_SIDE_LEFT && to == AV_CHAN_BACK_LEFT)
            || (from == AV_CHAN_SIDE_RIGHT && to == AV_CHAN_BACK_RIGHT);
        if (!same)
            return requested;
    }
    return relabelled;
}

} // namespace

std::optional<AVChannelLayout> encoderChannelLayout(
    const AVCodec& codec, const AVChannelLayout& requested)
{
    if (codec.id == AV_CODEC_ID_AAC)
        return aacChannelLayout(requested);
    if (!codec.ch_layouts)
        return requested;
    const AVChannelLayout* sameCount = nullptr;
    // The codec's list ends at an entry with zero channels. An exact match wins, and otherwise the
    // first entry with the same channel count is kept.
    for (const AVChannelLayout* layout = codec.ch_layouts; layout->nb_channels != 0; ++layout) {
        if (av_channel_layout_compare(layout, &requested) == 0)
            return requested;
        if (!sameCount && layout->nb_channels == requested.nb_channels)
            sameCount = layout;
    }
    // A same-count layout that is not in native order is refused, as is the absence of any layout
    // with that channel count.
    if (!sameCount || sameCount->order != AV_CHANNEL_ORDER_NATIVE)
        return std::nullopt;
    return *sameCount;
}

} // namespace platform::media
