#include "platform/media/DecodedFieldOrder.h"

#include "platform/media/FFmpegPtr.h"
#include "platform/media/MediaError.h"
#include "platform/media/MediaInput.h"
#include "platform/media/SampleBuffer.h"

namespace platform::media
{

namespace
{

// A few pictures settle it; a stream that starts with a progressive title
// card over interlaced material is rare, and its majority still counts.
constexpr int kPictures = 8;
// Packets read before giving up (an open GOP can take a few).
constexpr int kPacketLimit = 64;

struct Tally {
    int pictures = 0;
    int interlaced = 0;
    int topFirst = 0;

    void add(const AVFrame& frame)
    {
        ++pictures;
        if (frame.interlaced_frame) {
            ++interlaced;
            if (frame.top_field_first)
                ++topFirst;
        }
    }

    FieldOrder order() const
    {
        if (pictures == 0)
            return FieldOrder::Unknown;
        if (interlaced * 2 <= pictures)
            return FieldOrder::Progressive;
        return topFirst * 2 > interlaced ? FieldOrder::TopFirst : FieldOrder::BottomFirst;
    }
};

void decodeFirstPictures(Tally& tally, AVFormatContext* format, int streamIndex)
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
    for (unsigned i = 0; i < format->nb_streams; ++i)
        format->streams[i]->discard = int(i) == streamIndex ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
    PacketPtr packet(av_packet_alloc());
    FramePtr frame(av_frame_alloc());
    if (!packet || !frame)
        return;
    bool flushed = false;
    for (int read = 0; read < kPacketLimit && tally.pictures < kPictures;) {
        if (!flushed) {
            if (av_read_frame(format, packet.get()) < 0) {
                avcodec_send_packet(decoder.get(), nullptr);
                flushed = true;
            } else if (packet->stream_index == streamIndex) {
                ++read;
                avcodec_send_packet(decoder.get(), packet.get());
            }
            av_packet_unref(packet.get());
        }
        int received = 0;
        while (tally.pictures < kPictures
            && (received = avcodec_receive_frame(decoder.get(), frame.get())) == 0) {
            tally.add(*frame);
            av_frame_unref(frame.get());
        }
        if (flushed && received != 0)
            return;
    }
}

} // namespace

FieldOrder decodedFieldOrder(const QString& path, int streamIndex)
{
    Tally tally;
    try {
        MediaInput input = openMediaInput(path);
        AVFormatContext* format = input.context.get();
        if (streamIndex < 0 || streamIndex >= int(format->nb_streams))
            return FieldOrder::Unknown;
        decodeFirstPictures(tally, format, streamIndex);
    } catch (const MediaException&) {
    }
    return tally.order();
}

} // namespace platform::media
