/*
 * Reads one stream's packets from a reader session and turns each into a packet SampleBuffer.
 * Empty packets are skipped, and a missing duration or time is filled in. Times are converted from
 * stream ticks, less the input's start offset for the stream, into MediaTime. open must run first:
 * it refuses a stream without a time base and derives the video frame length that packetDuration
 * falls back on. nextTicks_ carries the end of the previous packet from one next() call to the
 * following one.
 */
#include "platform/media/PacketTrackDecoder.h"

#include <QFileInfo>

namespace platform::media
{

PacketTrackDecoder::PacketTrackDecoder(int streamIndex)
    : streamIndex_(streamIndex)
{
}

std::optional<MediaError> PacketTrackDecoder::open(ReaderSession& session)
{
    // streamIndex_ indexes the session's streams unchecked, so it must name one of them.
    const AVStream* stream = session.context()->streams[streamIndex_];
    if (stream->time_base.num <= 0 || stream->time_base.den <= 0)
        return session.errorFor(MediaErrorCode::invalidSourceMedia,
            QStringLiteral("The track of “%1” has no time base for its packets.")
                .arg(QFileInfo(session.path()).fileName()));
    // One frame's length in stream ticks. For example, a frame rate of 30000/1001 with a 1/90000
    // time base gives 1001/30000 s, which is 3003 ticks.
    if (stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && stream->avg_frame_rate.num > 0
        && stream->avg_frame_rate.den > 0)
        defaultDuration_ = av_rescale_q(1, av_inv_q(stream->avg_frame_rate), stream->time_base);
    return std::nullopt;
}

int64_t PacketTrackDecoder::packetDuration(const AVStream& stream, const AVPacket& packet) const
{
    // A duration given by the demuxer wins over any derived one.
    if (packet.duration > 0)
        return packet.duration;
    const AVCodecParameters* parameters = stream.codecpar;
    if (parameters->codec_type == AVMEDIA_TYPE_AUDIO) {
        // Derives the sample count from the codec and the packet size. For example, 1024 samples
        // at 48000 Hz in a 1/48000 base is 1024 ticks. An audio packet with no known count gets 0,
        // not the video frame length.
        const int samples
            = av_get_audio_frame_duration2(const_cast<AVCodecParameters*>(parameters), packet.size);
        if (samples > 0 && parameters->sample_rate > 0)
            return av_rescale_q(
                samples, AVRational { 1, parameters->sample_rate }, stream.time_base);
        return 0;
    }
    // Non-audio packets get one frame, or 0 when open found no frame rate.
    return defaultDuration_;
}

// Exact in the stream's own ticks when they are whole fractions of a second,
// as the decoded outputs keep them; otherwise on the audio's sample clock or
// a 90 kHz clock.
MediaTime PacketTrackDecoder::ticksToTime(const AVStream& stream, int64_t ticks) const
{
    const AVRational base = stream.time_base;
    // A base of 1/den is kept exactly as its own timescale.
    if (base.num == 1)
        return MediaTime(ticks, base.den);
    const int scale
        = stream.codecpar->codec_type == AVMEDIA_TYPE_AUDIO && stream.codecpar->sample_rate > 0
        ? stream.codecpar->sample_rate
        : 90000;
    // For example, a 1001/30000 base and 10 ticks give 10 × 1001/30000 s, which is MediaTime(3003,
    // 90000).
    return MediaTime(av_rescale_q(ticks, base, AVRational { 1, scale }), scale);
}

std::optional<SampleBuffer> PacketTrackDecoder::next(ReaderSession& session)
{
    const AVStream& stream = *session.context()->streams[streamIndex_];
    // The offset is subtracted from every time below, so the input's first tick becomes 0.
    const int64_t offset = session.input().startOffset(&stream);
    // Returns nothing once the session stops reading or has no further packet for this stream.
    while (session.isReading()) {
        PacketPtr packet = session.nextPacket(streamIndex_);
        if (!packet)
            return std::nullopt;
        // An empty packet carries nothing to copy (a demuxer's end-of-stream
        // marker, a dropped frame).
        if (packet->size <= 0)
            continue;
        const int64_t duration = packetDuration(stream, *packet);
        // A packet without a time follows the one before it.
        int64_t pts = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
        if (pts == AV_NOPTS_VALUE)
            pts = nextTicks_ != AV_NOPTS_VALUE ? nextTicks_ : offset;
        const int64_t dts = packet->dts != AV_NOPTS_VALUE ? packet->dts : pts;
        // With a duration of 0, a following timeless packet gets this same pts.
        nextTicks_ = pts + duration;
        // A duration of 0 becomes an invalid time, which PacketCopyInput::encode reads as unknown
        // and writes as 0.
        return SampleBuffer::packet(packet.get(), ticksToTime(stream, pts - offset),
            ticksToTime(stream, dts - offset),
            duration > 0 ? ticksToTime(stream, duration) : MediaTime::invalid());
    }
    return std::nullopt;
}

} // namespace platform::media
