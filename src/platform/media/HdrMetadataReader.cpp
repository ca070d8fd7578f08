#include "platform/media/HdrMetadataReader.h"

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

// Decodes up to the first picture of the stream and takes its side data.
void takeFromFirstPicture(HdrStaticMetadata& metadata, AVFormatContext* format, int streamIndex)
{
    const AVStream* stream = format->streams[streamIndex];
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec)
        return;
    CodecContextPtr decoder(avcodec_alloc_context3(codec));
    if (!decoder || avcodec_parameters_to_context(decoder.get(), stream->codecpar) < 0)
        return;
    decoder->thread_count = 1;
    if (avcodec_open2(decoder.get(), codec, nullptr) < 0)
        return;
    PacketPtr packet(av_packet_alloc());
    FramePtr frame(av_frame_alloc());
    if (!packet || !frame)
        return;
    bool flushed = false;
    for (int read = 0; read < kPacketLimit && !flushed;) {
        if (av_read_frame(format, packet.get()) < 0) {
            avcodec_send_packet(decoder.get(), nullptr);
            flushed = true;
        } else if (packet->stream_index == streamIndex) {
            ++read;
            avcodec_send_packet(decoder.get(), packet.get());
        }
        av_packet_unref(packet.get());
        if (avcodec_receive_frame(decoder.get(), frame.get()) == 0) {
            takeFromFrame(metadata, frame.get());
            return;
        }
    }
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
            takeFromFirstPicture(metadata, format, streamIndex);
    } catch (const MediaException&) {
        // Nothing to keep from a file that cannot be opened; the conversion
        // itself reports why.
    }
    return metadata;
}

} // namespace platform::media
