/*
 * Decides whether an audio stream yields any decoded samples. The file is opened through an AVIO
 * context over a QIODevice, and the stream's decoder is opened as the reader sets it up. Every
 * other stream is discarded, and packets are fed in until a frame with samples appears or the
 * flushed decoder runs dry. The two public overloads only wrap a path in a QFile or bytes in a
 * QBuffer for the shared check.
 */
#include "platform/media/PresentedSound.h"

#include "platform/media/DeviceIO.h"
#include "platform/media/FFmpegLog.h"
#include "platform/media/FFmpegPtr.h"

#include <QBuffer>
#include <QFile>

namespace platform::media
{

namespace
{

bool presentsSound(QIODevice& file, int streamIndex)
{
    // The check's reading is no concern of the console.
    FFmpegLogCapture quiet;
    IOContextPtr io = deviceIO(file, false);
    AVFormatContext* opened = avformat_alloc_context();
    if (!io || !opened) {
        avformat_free_context(opened);
        return false;
    }
    opened->pb = io.get();
    // With this flag the caller owns pb, so closing the format context leaves the AVIO context to
    // io.
    opened->flags |= AVFMT_FLAG_CUSTOM_IO;
    // A failed avformat_open_input frees the context itself, so there is nothing left to free
    // here.
    if (avformat_open_input(&opened, nullptr, nullptr, nullptr) < 0)
        return false;
    InputContextPtr format(opened);
    if (streamIndex < 0 || static_cast<unsigned>(streamIndex) >= format->nb_streams)
        return false;
    const AVStream* stream = format->streams[streamIndex];
    if (stream->codecpar->codec_type != AVMEDIA_TYPE_AUDIO)
        return false;

    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    CodecContextPtr decoder(codec ? avcodec_alloc_context3(codec) : nullptr);
    if (!decoder || avcodec_parameters_to_context(decoder.get(), stream->codecpar) < 0)
        return false;
    // As the program's reader sets it up: the decoder applies the skip and
    // the discarded packets the reader marks.
    decoder->pkt_timebase = stream->time_base;
    decoder->thread_count = 1;
    if (avcodec_open2(decoder.get(), codec, nullptr) < 0)
        return false;
    // Discarded streams are skipped by the demuxer, which reads less.
    for (unsigned i = 0; i < format->nb_streams; ++i)
        format->streams[i]->discard = int(i) == streamIndex ? AVDISCARD_DEFAULT : AVDISCARD_ALL;

    PacketPtr packet(av_packet_alloc());
    FramePtr frame(av_frame_alloc());
    if (!packet || !frame)
        return false;
    bool flushed = false;
    // Each round reads one packet and then takes every frame the decoder has ready. A read
    // failure, whether at the end or on an error, sends the flush packet once.
    while (true) {
        if (!flushed) {
            if (av_read_frame(format.get(), packet.get()) < 0) {
                avcodec_send_packet(decoder.get(), nullptr);
                flushed = true;
            } else if (packet->stream_index == streamIndex) {
                avcodec_send_packet(decoder.get(), packet.get());
            }
            // Every packet read is released, including those of other streams.
            av_packet_unref(packet.get());
        }
        int received = 0;
        // A frame without samples is dropped and the search goes on.
        while ((received = avcodec_receive_frame(decoder.get(), frame.get())) == 0) {
            const bool samples = frame->nb_samples > 0;
            av_frame_unref(frame.get());
            if (samples)
                return true;
        }
        // After the flush, any result other than a frame means the decoder is done without a
        // sample. Before the flush, it asks for more input.
        if (flushed && received != 0)
            return false;
    }
}

} // namespace

bool presentsSound(const QString& path, int streamIndex)
{
    QFile file(path);
    // A file that cannot be opened has no sound, and FFmpeg is never reached.
    return file.open(QIODevice::ReadOnly)
        && presentsSound(static_cast<QIODevice&>(file), streamIndex);
}

bool presentsSound(const QByteArray& file, int streamIndex)
{
    QBuffer buffer;
    buffer.setData(file);
    return buffer.open(QIODevice::ReadOnly)
        && presentsSound(static_cast<QIODevice&>(buffer), streamIndex);
}

} // namespace platform::media
