#include "platform/media/HdrMetadataReader.h"

#include "platform/media/FirstPictures.h"
#include "platform/media/MediaError.h"
#include "platform/media/MediaInput.h"

namespace platform::media
{

namespace
{

// Packets read before giving up on a first picture (an open GOP or a stream
// that starts with undecodable packets can take a few).
constexpr int kPacketLimit = 64;

template <typename T> void take(std::optional<T>& into, const uint8_t* data, size_t size)
{
    if (!into && data && size >= sizeof(T))
        into = *reinterpret_cast<const T*>(data);
}

void takeFromStream(HdrStaticMetadata& metadata, const AVStream* stream)
{
    size_t size = 0;
    const uint8_t* display
        = av_stream_get_side_data(stream, AV_PKT_DATA_MASTERING_DISPLAY_METADATA, &size);
    take(metadata.masteringDisplay, display, size);
    const uint8_t* light = av_stream_get_side_data(stream, AV_PKT_DATA_CONTENT_LIGHT_LEVEL, &size);
    take(metadata.contentLight, light, size);
}

void takeFromFrame(HdrStaticMetadata& metadata, const AVFrame* frame)
{
    if (const AVFrameSideData* display
        = av_frame_get_side_data(frame, AV_FRAME_DATA_MASTERING_DISPLAY_METADATA))
        take(metadata.masteringDisplay, display->data, display->size);
    if (const AVFrameSideData* light
        = av_frame_get_side_data(frame, AV_FRAME_DATA_CONTENT_LIGHT_LEVEL))
        take(metadata.contentLight, light->data, light->size);
}

} // namespace

HdrStaticMetadata readHdrStaticMetadata(const QString& path, int streamIndex)
{
    HdrStaticMetadata metadata;
    try {
        MediaInput input = openMediaInput(path);
        AVFormatContext* format = input.context.get();
        if (streamIndex < 0 || streamIndex >= int(format->nb_streams))
            return metadata;
        takeFromStream(metadata, format->streams[streamIndex]);
        if (!metadata.masteringDisplay || !metadata.contentLight)
            // The first picture's side data, for streams that carry it there.
            decodeFirstPictures(format, streamIndex, kPacketLimit, [&](const AVFrame& frame) {
                takeFromFrame(metadata, &frame);
                return false;
            });
    } catch (const MediaException&) {
        // Nothing to keep from a file that cannot be opened; the conversion
        // itself reports why.
    }
    return metadata;
}

} // namespace platform::media
