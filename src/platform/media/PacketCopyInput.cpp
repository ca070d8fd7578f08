/*
 * Implements the writer input that copies compressed packets. The constructor fixes the track's
 * codec parameters and a time base for its packets, open refuses a track without parameters, and
 * describeStream copies those parameters and that time base into the muxer's stream. encode moves
 * each packet's times by the session start in that same time base and hands the packet to
 * writePacket, with lastDts_ carried across calls to keep decode times increasing. Nothing is held
 * back between calls, so drain has nothing to flush.
 */
#include "platform/media/PacketCopyInput.h"

#include "platform/media/WriterErrors.h"

#include <algorithm>

namespace platform::media
{

namespace
{

// The source's time base keeps the packets' times exact; without one, the
// sample clock for sound and a 90 kHz clock for pictures.
AVRational packetTimeBase(const AssetTrack& track)
{
    // A time base with a zero or negative part cannot describe ticks, so it falls back: for
    // example, an audio track at 44100 Hz without one gets 1/44100.
    if (track.timeBase.num > 0 && track.timeBase.den > 0)
        return track.timeBase;
    const AVCodecParameters* parameters = track.codecParameters.get();
    if (track.isAudio() && parameters && parameters->sample_rate > 0)
        return AVRational { 1, parameters->sample_rate };
    return AVRational { 1, 90000 };
}

} // namespace

PacketCopyInput::PacketCopyInput(AssetWriter& writer, const AssetTrack& track)
    : AssetWriterInput(writer, track.isVideo() ? MediaType::video : MediaType::audio)
    , parameters_(track.codecParameters)
    , timeBase_(packetTimeBase(track))
{
}

PacketCopyInput::~PacketCopyInput() = default;

SampleBuffer::Kind PacketCopyInput::acceptedKind() const
{
    return SampleBuffer::Kind::Packet;
}

void PacketCopyInput::open(AssetFileType, bool)
{
    if (!parameters_)
        throw MediaException(WriterErrors::make(
            MediaErrorCode::unknown, QStringLiteral("The copied track has no stream description")));
}

void PacketCopyInput::describeStream(AVStream* stream) const
{
    // This replaces the stream's whole description with the track's. A negative FFmpeg result goes
    // to WriterErrors::check with its code.
    WriterErrors::check(avcodec_parameters_copy(stream->codecpar, parameters_.get()),
        "Describing the copied stream", QString());
    // The source container's tag may mean nothing in this one.
    stream->codecpar->codec_tag = 0;
    // This is the same time base that encode passes to writePacket with every packet, so the
    // packets' ticks are read as they were computed.
    stream->time_base = timeBase_;
    // For video, the stream-level sample aspect ratio is taken from the copied parameters, so both
    // levels agree.
    if (stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO)
        stream->sample_aspect_ratio = stream->codecpar->sample_aspect_ratio;
}

int64_t PacketCopyInput::ticks(MediaTime time) const
{
    // Rounds half away from zero, and PASS_MINMAX leaves INT64_MIN and INT64_MAX unchanged. For
    // example, value 1001 at timescale 30000 into 1/90000 gives 3003.
    return av_rescale_q_rnd(time.value, AVRational { 1, time.timescale }, timeBase_,
        AVRounding(AV_ROUND_NEAR_INF | AV_ROUND_PASS_MINMAX));
}

bool PacketCopyInput::encode(const SampleBuffer& buffer, MediaTime sessionStart)
{
    const AVPacket* source = buffer.packet();
    MediaTime presentation = buffer.presentationTime();
    MediaTime decode = buffer.decodeTime();
    // A buffer with no packet, or with neither time, is refused (false). When only one time is
    // given, it stands for both.
    if (!source || (!presentation.isValid() && !decode.isValid()))
        return false;
    if (!presentation.isValid())
        presentation = decode;
    if (!decode.isValid())
        decode = presentation;
    const MediaTime duration = buffer.duration();
    const MediaTime end = duration.isValid() ? presentation + duration : presentation;
    // A packet that ends before the start counts as handled (true) but is not written. With a
    // start of 10 s, a packet at 9.9 s lasting 0.05 s is dropped; lasting 0.2 s, it is kept and
    // its pts is negative.
    if (end < sessionStart)
        return true;

    PacketPtr packet(av_packet_alloc());
    if (!packet)
        WriterErrors::check(AVERROR(ENOMEM), "Copying a packet", QString());
    // Takes a reference to the source's data along with its side data and flags.
    WriterErrors::check(av_packet_ref(packet.get(), source), "Copying a packet", QString());
    packet->pts = ticks(presentation - sessionStart);
    packet->dts = ticks(decode - sessionStart);
    packet->duration = duration.isValid() ? ticks(duration) : 0;
    // A byte position in the source file means nothing in the output.
    packet->pos = -1;
    // A muxer refuses decode times that do not increase; a source that
    // repeats one gets the next tick instead of failing the file.
    if (lastDts_ != AV_NOPTS_VALUE && packet->dts <= lastDts_) {
        packet->dts = lastDts_ + 1;
        // For example, with lastDts_ 3000 and a new dts of 3000, dts becomes 3001 and a pts of
        // 2990 is raised to 3001, so presentation never precedes decode.
        packet->pts = std::max(packet->pts, packet->dts);
    }
    lastDts_ = packet->dts;
    writePacket(packet.get(), timeBase_);
    return true;
}

// encode writes every packet at once, so there is nothing to flush here.
void PacketCopyInput::drain()
{
}

} // namespace platform::media
