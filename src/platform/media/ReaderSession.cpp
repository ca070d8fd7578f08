#include "platform/media/ReaderSession.h"

#include "platform/media/CutLastPacket.h"
#include "platform/media/DeclaredDataSize.h"

#include <QFileInfo>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

namespace platform::media
{

namespace
{

// Packets waiting for an output that is not being read are bounded: past
// this the outputs are being read too far apart, and reading fails rather
// than filling memory.
constexpr int64_t kMaxQueuedBytes = 256LL * 1024 * 1024;
constexpr size_t kMaxQueuedPackets = 100000;

std::atomic<void (*)()> packetReadHook { nullptr };

bool isPcm(AVCodecID id)
{
    return id >= AV_CODEC_ID_PCM_S16LE && id < AV_CODEC_ID_ADPCM_IMA_QT;
}

// The end of the media data the container's index declares for a stream.
int64_t indexedDataEnd(AVStream* stream)
{
    int64_t end = 0;
    const int count = avformat_index_get_entries_count(stream);
    for (int i = 0; i < count; ++i) {
        const AVIndexEntry* entry = avformat_index_get_entry(stream, i);
        if (entry && entry->pos >= 0 && entry->size > 0)
            end = std::max<int64_t>(end, entry->pos + entry->size);
    }
    return end;
}

} // namespace

void setPacketReadHookForTesting(void (*hook)())
{
    packetReadHook = hook;
}

ReaderSession::ReaderSession(const QString& path, MediaInput input)
    : path_(path)
    , input_(std::move(input))
    , continuity_(input_.context.get())
{
}

MediaError ReaderSession::errorFor(int code, const QString& description) const
{
    return { kMediaErrorDomain, code, description, path_ };
}

void ReaderSession::addStream(int streamIndex)
{
    streams_[streamIndex];
}

void ReaderSession::setTimeRange(MediaTime start, MediaTime duration)
{
    rangeStart_ = start.isValid() ? start : MediaTime::zero();
    rangeDuration_ = duration;
}

void ReaderSession::seekToRangeStart(int streamIndex)
{
    if (rangeStart_.value <= 0)
        return;
    AVFormatContext* context = input_.context.get();
    const AVStream* stream = context->streams[streamIndex];
    const int64_t target = input_.startOffset(stream)
        + av_rescale_q(
            rangeStart_.value, AVRational { 1, rangeStart_.timescale }, stream->time_base);
    // At or before the start: the decoder drops what comes before it. A
    // failed seek reads from the beginning, which is only slower.
    if (avformat_seek_file(context, streamIndex, INT64_MIN, target, target, 0) < 0)
        avformat_seek_file(context, streamIndex, INT64_MIN, 0, 0, 0);
}

void ReaderSession::start(int outputCount)
{
    AVFormatContext* context = input_.context.get();
    for (unsigned i = 0; i < context->nb_streams; ++i)
        if (!hasStream(int(i)))
            context->streams[i]->discard = AVDISCARD_ALL;
    activeOutputs_ = outputCount;
    status_ = AssetReaderStatus::Reading;
}

void ReaderSession::fail(MediaError error)
{
    if (status_ == AssetReaderStatus::Failed || status_ == AssetReaderStatus::Cancelled)
        return;
    status_ = AssetReaderStatus::Failed;
    error_ = std::move(error);
    for (auto& [index, state] : streams_)
        state.queue.clear();
}

void ReaderSession::cancel()
{
    if (status_ == AssetReaderStatus::Completed || status_ == AssetReaderStatus::Failed)
        return;
    status_ = AssetReaderStatus::Cancelled;
    for (auto& [index, state] : streams_)
        state.queue.clear();
}

void ReaderSession::outputFinished()
{
    if (--activeOutputs_ <= 0 && status_ == AssetReaderStatus::Reading)
        status_ = AssetReaderStatus::Completed;
}

PacketPtr ReaderSession::nextPacket(int streamIndex)
{
    StreamState& wanted = streams_[streamIndex];
    if (!wanted.queue.empty()) {
        PacketPtr packet = std::move(wanted.queue.front());
        wanted.queue.pop_front();
        wanted.queuedBytes -= packet->size;
        return packet;
    }
    AVFormatContext* context = input_.context.get();
    while (isReading() && !demuxerAtEnd_) {
        PacketPtr packet(av_packet_alloc());
        if (!packet) {
            fail(errorFor(MediaErrorCode::unknown, QStringLiteral("Out of memory while reading.")));
            return nullptr;
        }
        if (void (*hook)() = packetReadHook.load())
            hook();
        const int result = av_read_frame(context, packet.get());
        if (result == AVERROR_EOF) {
            demuxerAtEnd_ = true;
            checkEndOfData();
            break;
        }
        if (result < 0) {
            fail(errorFor(MediaErrorCode::invalidSourceMedia,
                QStringLiteral("Reading “%1” failed: %2")
                    .arg(QFileInfo(path_).fileName(), ffmpegErrorText(result))));
            break;
        }
        const auto found = streams_.find(packet->stream_index);
        if (found == streams_.end())
            continue;
        continuity_.mend(*packet, *context->streams[packet->stream_index]);
        noteRead(*packet);
        if (packet->stream_index == streamIndex)
            return packet;
        StreamState& other = found->second;
        other.queuedBytes += packet->size;
        other.queue.push_back(std::move(packet));
        if (other.queuedBytes > kMaxQueuedBytes || other.queue.size() > kMaxQueuedPackets)
            fail(errorFor(MediaErrorCode::unknown,
                QStringLiteral("The outputs of the reader of “%1” were read too far apart.")
                    .arg(QFileInfo(path_).fileName())));
    }
    return nullptr;
}

void ReaderSession::noteRead(const AVPacket& packet)
{
    const AVStream* stream = input_.context->streams[packet.stream_index];
    StreamState& state = streams_[packet.stream_index];
    state.sawPacket = true;
    state.lastPacketCorrupt = packet.flags & AV_PKT_FLAG_CORRUPT;
    const int blockAlign = stream->codecpar->block_align;
    state.lastPacketWholeBlocks = blockAlign > 0 && packet.size % blockAlign == 0;
    if (packet.pts == AV_NOPTS_VALUE)
        return;
    int64_t duration = packet.duration;
    if (duration <= 0 && stream->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) {
        const int samples = av_get_audio_frame_duration2(stream->codecpar, packet.size);
        if (samples > 0 && stream->codecpar->sample_rate > 0)
            duration = av_rescale_q(
                samples, AVRational { 1, stream->codecpar->sample_rate }, stream->time_base);
    }
    const double end
        = double(packet.pts + std::max<int64_t>(duration, 0)) * av_q2d(stream->time_base);
    state.readEndSeconds = std::max(state.readEndSeconds, end);
}

// FFmpeg reports a file cut short as a plain end of file. The reader compares
// where the data stopped with what the file's header declared: a file that
// holds some of its media data is read as far as it goes, and says so; one
// that holds none of it fails, since nothing of it can be converted.
void ReaderSession::checkEndOfData()
{
    AVFormatContext* context = input_.context.get();
    if (context->pb && context->pb->error < 0) {
        fail(errorFor(MediaErrorCode::unknown,
            QStringLiteral("Reading “%1” failed: %2")
                .arg(QFileInfo(path_).fileName(), ffmpegErrorText(context->pb->error))));
        return;
    }
    const int64_t fileSize = context->pb ? avio_size(context->pb) : -1;
    const std::optional<int64_t> declaredEnd = declaredSampleDataEnd(path_);
    std::optional<QString> reason;
    if (declaredEnd && fileSize >= 0 && *declaredEnd > fileSize) {
        reason = QStringLiteral("its header declares %1 more bytes").arg(*declaredEnd - fileSize);
    } else if (!declaredEnd || fileSize < 0) {
        // A file that holds every byte its header declares is complete:
        // frames lost to damaged bytes inside it shorten its timeline, they
        // do not cut it.
        for (const auto& [index, state] : streams_) {
            if ((reason = endsEarly(index, state)))
                break;
        }
        // Without a length declared, a file cut off ends inside a packet:
        // one of the container's own, or the last of a stream, which the
        // demuxer hands on flagged (a transport stream's last PES). A WAV,
        // AIFF or CAF header that leaves its data's size open (a recorder or
        // a pipe wrote it) has its data run to the end of the file, and the
        // demuxer flags the last read there as short of what it asked for:
        // such a file is cut only where it ends inside a sample frame.
        bool lastPacketCut = fileSize >= 0 && endsInsideLastPacket(path_);
        std::optional<bool> dataRunsToEnd;
        for (const auto& [index, state] : streams_) {
            if (lastPacketCut || !state.lastPacketCorrupt)
                continue;
            if (!dataRunsToEnd)
                dataRunsToEnd = leavesDataSizeOpen(path_);
            lastPacketCut = !(*dataRunsToEnd && state.lastPacketWholeBlocks);
        }
        if (!reason && lastPacketCut)
            reason = QStringLiteral("its last packet is cut off");
    }
    if (!reason)
        return;
    const QString description
        = QStringLiteral("The file “%1” ends before the end of its media data (%2).")
              .arg(QFileInfo(path_).fileName(), *reason);
    bool heldSomething = false;
    for (const auto& [index, state] : streams_)
        heldSomething = heldSomething || state.sawPacket;
    if (!heldSomething) {
        fail(errorFor(MediaErrorCode::invalidSourceMedia, description));
        return;
    }
    cutShort_ = CutShortSource { description, secondsRead() };
}

double ReaderSession::secondsRead() const
{
    double end = 0;
    for (const auto& [index, state] : streams_)
        if (state.sawPacket)
            end = std::max(end, state.readEndSeconds);
    const AVFormatContext* context = input_.context.get();
    const double start
        = context->start_time == AV_NOPTS_VALUE ? 0.0 : double(context->start_time) / AV_TIME_BASE;
    return std::max(0.0, end - start);
}

std::optional<QString> ReaderSession::endsEarly(int streamIndex, const StreamState& state) const
{
    AVStream* stream = input_.context->streams[streamIndex];
    const int64_t fileSize = input_.context->pb ? avio_size(input_.context->pb) : -1;

    // Containers with a sample index (MOV/MP4) say where every sample lies.
    const int64_t indexedEnd = indexedDataEnd(stream);
    if (indexedEnd > 0) {
        if (fileSize >= 0 && indexedEnd > fileSize)
            return QStringLiteral("its index points %1 bytes past the end")
                .arg(indexedEnd - fileSize);
        return std::nullopt;
    }

    // Others declare a length in their header (WAV, AIFF, CAF, FLAC).
    const int64_t declared = input_.declaredDurations[size_t(streamIndex)];
    if (declared == AV_NOPTS_VALUE || declared <= 0)
        return std::nullopt;
    const double timeBase = av_q2d(stream->time_base);
    const double start
        = stream->start_time == AV_NOPTS_VALUE ? 0.0 : double(stream->start_time) * timeBase;
    // ASF's header gives the play duration from time 0: where the stream
    // ends, not how long it lasts from its start.
    const bool durationIsEnd = std::strcmp(input_.context->iformat->name, "asf") == 0;
    const double declaredEnd = (durationIsEnd ? 0.0 : start) + double(declared) * timeBase;
    // PCM packets are exact; compressed frames may round at the end.
    double tolerance = 0.001;
    if (!isPcm(stream->codecpar->codec_id)) {
        const int frameSamples
            = stream->codecpar->frame_size > 0 ? stream->codecpar->frame_size : 4608;
        tolerance += stream->codecpar->sample_rate > 0
            ? 2.0 * frameSamples / stream->codecpar->sample_rate
            : 0.1;
    }
    if (!state.sawPacket || state.readEndSeconds + tolerance < declaredEnd)
        return QStringLiteral("%1 s of %2 s").arg(state.readEndSeconds).arg(declaredEnd);
    return std::nullopt;
}

} // namespace platform::media
