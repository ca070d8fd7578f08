#include "platform/media/EncoderChannelLayout.h"

namespace platform::media
{

AVChannelLayout requestedChannelLayout(const AudioOutputSettings& settings)
{
    AVChannelLayout layout {};
    if (settings.channelLayoutMask == 0
        || av_channel_layout_from_mask(&layout, settings.channelLayoutMask) < 0)
        av_channel_layout_default(&layout, settings.channels);
    return layout;
}

std::optional<AVChannelLayout> encoderChannelLayout(
    const AVCodec& codec, const AVChannelLayout& requested)
{
    if (!codec.ch_layouts)
        return requested;
    const AVChannelLayout* sameCount = nullptr;
    for (const AVChannelLayout* layout = codec.ch_layouts; layout->nb_channels != 0; ++layout) {
        if (av_channel_layout_compare(layout, &requested) == 0)
            return requested;
        if (!sameCount && layout->nb_channels == requested.nb_channels)
            sameCount = layout;
    }
    if (!sameCount || sameCount->order != AV_CHANNEL_ORDER_NATIVE)
        return std::nullopt;
    return *sameCount;
}

} // namespace platform::media
