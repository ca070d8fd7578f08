/*
 * Opens a single-threaded decoder for one stream of an already opened input and marks every other
 * stream as discarded. It then feeds packets until the callback declines more, the packet limit is
 * reached, or the flushed decoder has no frames left. Any failure during setup returns without a
 * word, and the discard flags stay set on the input afterwards.
 */
#include "platform/media/FirstPictures.h"

#include "platform/media/FFmpegPtr.h"
#include "platform/media/SampleBuffer.h"

namespace platform::media
{

void decodeFirstPictures(AVFormatContext* format, int streamIndex, int packetLimit,
    const std::function<bool(const AVFrame&)>& take)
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
    // Only this stream's packets count toward the limit. After the flush, nothing more is read,
    // and the loop only drains frames.
    for (int read = 0; read < packetLimit;) {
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
        while ((received = avcodec_receive_frame(decoder.get(), frame.get())) == 0) {
            const bool more = take(*frame);
            av_frame_unref(frame.get());
            if (!more)
                return;
        }
        // Once the decoder is flushed, any result other than a frame means it is empty.
        if (flushed && received != 0)
            return;
    }
}

} // namespace platform::media
