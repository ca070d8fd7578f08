#include "platform/media/PresentedSound.h"

#include "platform/media/DeviceIO.h"
#include "platform/media/FFmpegLog.h"
#include "platform/media/FFmpegPtr.h"
#include "platform/media/QuickTimeEditLists.h"

#include <QBuffer>
#include <QFile>

#include <algorithm>
#include <limits>
#include <vector>

namespace platform::media
{

namespace
{

// Samples [begin, end) of a track, counted from its first decoded sample.
struct SampleSpan {
    int64_t begin = 0;
    int64_t end = 0;
};

// The samples a track's edits show, at the decoded `sampleRate`; all of
// them for a track without an edit list.
std::vector<SampleSpan> shownSamples(const QuickTimeTrackTiming* timing, int sampleRate)
{
    if (!timing || !timing->hasEditList)
        return { { 0, std::numeric_limits<int64_t>::max() } };
    std::vector<SampleSpan> spans;
    if (timing->movieTimeScale <= 0 || timing->mediaTimeScale <= 0)
        return spans;
    for (const QuickTimeEdit& edit : timing->edits) {
        // An empty edit shows nothing of the track, a dwell only an instant.
        if (edit.mediaTime < 0 || edit.rate == 0 || edit.segmentDuration <= 0)
            continue;
        const int64_t mediaEnd = edit.mediaTime
            + av_rescale(edit.segmentDuration, timing->mediaTimeScale, timing->movieTimeScale);
        const SampleSpan span { av_rescale(edit.mediaTime, sampleRate, timing->mediaTimeScale),
            av_rescale(mediaEnd, sampleRate, timing->mediaTimeScale) };
        if (span.end > span.begin)
            spans.push_back(span);
    }
    return spans;
}

bool presentsSound(QIODevice& file, int streamIndex)
{
    // The check's reading is no concern of the console.
    FFmpegLogCapture quiet;
    std::map<int, QuickTimeTrackTiming> timings = readQuickTimeTrackTimings(file);
    if (!file.seek(0))
        return false;
    IOContextPtr io = deviceIO(file, false);
    AVFormatContext* opened = avformat_alloc_context();
    if (!io || !opened) {
        avformat_free_context(opened);
        return false;
    }
    opened->pb = io.get();
    opened->flags |= AVFMT_FLAG_CUSTOM_IO;
    // Packets come as stored; the edit is applied here, to the sample.
    DictionaryHolder options;
    av_dict_set(options.slot(), "ignore_editlist", "1", 0);
    if (avformat_open_input(&opened, nullptr, nullptr, options.slot()) < 0)
        return false;
    InputContextPtr format(opened);
    if (streamIndex < 0 || static_cast<unsigned>(streamIndex) >= format->nb_streams)
        return false;
    const AVStream* stream = format->streams[streamIndex];
    if (stream->codecpar->codec_type != AVMEDIA_TYPE_AUDIO)
        return false;
    const auto timing = timings.find(stream->id);
    const QuickTimeTrackTiming* edits = timing == timings.end() ? nullptr : &timing->second;

    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    CodecContextPtr decoder(codec ? avcodec_alloc_context3(codec) : nullptr);
    if (!decoder || avcodec_parameters_to_context(decoder.get(), stream->codecpar) < 0)
        return false;
    decoder->pkt_timebase = stream->time_base;
    decoder->thread_count = 1;
    // Every decoded sample is counted; the edit says which are shown.
    decoder->flags2 |= AV_CODEC_FLAG2_SKIP_MANUAL;
    if (avcodec_open2(decoder.get(), codec, nullptr) < 0)
        return false;
    for (unsigned i = 0; i < format->nb_streams; ++i)
        format->streams[i]->discard = int(i) == streamIndex ? AVDISCARD_DEFAULT : AVDISCARD_ALL;

    PacketPtr packet(av_packet_alloc());
    FramePtr frame(av_frame_alloc());
    if (!packet || !frame)
        return false;
    std::vector<SampleSpan> shown;
    bool spansKnown = false;
    int64_t decoded = 0;
    bool flushed = false;
    while (true) {
        if (!flushed) {
            if (av_read_frame(format.get(), packet.get()) < 0) {
                avcodec_send_packet(decoder.get(), nullptr);
                flushed = true;
            } else if (packet->stream_index == streamIndex) {
                avcodec_send_packet(decoder.get(), packet.get());
            }
            av_packet_unref(packet.get());
        }
        int received = 0;
        while ((received = avcodec_receive_frame(decoder.get(), frame.get())) == 0) {
            if (!spansKnown) {
                shown = shownSamples(edits, frame->sample_rate);
                spansKnown = true;
            }
            const SampleSpan samples { decoded, decoded + frame->nb_samples };
            decoded = samples.end;
            av_frame_unref(frame.get());
            int64_t lastShown = 0;
            for (const SampleSpan& span : shown) {
                if (span.begin < samples.end && samples.begin < span.end)
                    return true;
                lastShown = std::max(lastShown, span.end);
            }
            if (decoded >= lastShown)
                return false;
        }
        if (flushed && received != 0)
            return false;
    }
}

} // namespace

bool presentsSound(const QString& path, int streamIndex)
{
    QFile file(path);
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
