/*
 * Tries a container's muxer on one stream entirely in memory. TrialMuxer sets up the output
 * context, its I/O over a QBuffer and a stream copied from the parameters, leaving a negative
 * result if any step fails; muxerRefusal only initialises that muxer, while muxedAlone writes
 * header, packets and trailer and returns the bytes.
 */
#include "platform/media/MuxerTrial.h"

#include "platform/media/DeviceIO.h"
#include "platform/media/FFmpegLog.h"
#include "platform/media/FFmpegPtr.h"

#include <QBuffer>

namespace platform::media
{

namespace
{

// A muxer of `format` with one stream, writing into `sink`.
struct TrialMuxer {
    IOContextPtr io;
    OutputFormatContextPtr context; // declared after the I/O it writes into, and freed before it
    // Stays AVERROR(ENOMEM) unless every allocation succeeds, so an early return reports that;
    // otherwise it holds the result of copying the parameters.
    int result = AVERROR(ENOMEM);

    TrialMuxer(const AVOutputFormat* format, QBuffer& sink, const AVCodecParameters& parameters,
        AVRational timeBase)
        : io(deviceIO(sink, true))
    {
        AVFormatContext* raw = nullptr;
        if (!io || avformat_alloc_output_context2(&raw, format, nullptr, nullptr) < 0 || !raw)
            return;
        context.reset(raw);
        context->flags |= AVFMT_FLAG_CUSTOM_IO;
        context->pb = io.get();
        AVStream* stream = avformat_new_stream(context.get(), nullptr);
        if (!stream)
            return;
        result = avcodec_parameters_copy(stream->codecpar, &parameters);
        // A time base that is not positive is not set, and the stream keeps its own.
        if (timeBase.num > 0 && timeBase.den > 0)
            stream->time_base = timeBase;
    }
};

} // namespace

std::optional<QString> muxerRefusal(
    AssetFileType fileType, const AVCodecParameters& parameters, AVRational timeBase)
{
    const QString codec = QString::fromLatin1(avcodec_get_name(parameters.codec_id));
    const AVOutputFormat* format = av_guess_format(muxerName(fileType), nullptr, nullptr);
    if (!format)
        return QStringLiteral("there is no %1 muxer").arg(displayName(fileType));
    // Only 0 is a definite refusal; a negative answer, meaning the format cannot tell, falls
    // through to the trial set-up.
    if (avformat_query_codec(format, parameters.codec_id, FF_COMPLIANCE_NORMAL) == 0)
        return QStringLiteral("the %1 muxer has no tag for %2").arg(displayName(fileType), codec);

    FFmpegLogCapture capture;
    QBuffer nothing; // setting up writes nothing
    if (!nothing.open(QIODevice::WriteOnly))
        return QStringLiteral("out of memory");
    TrialMuxer trial(format, nothing, parameters, timeBase);
    int result = trial.result;
    if (result >= 0) {
        // The copied parameters carry the source's codec tag; clearing it lets the muxer pick its
        // own, as a copy writes it.
        trial.context->streams[0]->codecpar->codec_tag = 0;
        result = avformat_init_output(trial.context.get(), nullptr);
    }
    if (result >= 0)
        return std::nullopt;
    // Messages logged while the capture was alive describe the refusal better than the bare error
    // code, which is used only when none were logged.
    return capture.errors().isEmpty() ? ffmpegErrorText(result) : capture.errors().join(u' ');
}

QByteArray muxedAlone(AssetFileType fileType, const AVCodecParameters& parameters,
    AVRational timeBase, const std::vector<PacketPtr>& packets)
{
    const AVOutputFormat* format = av_guess_format(muxerName(fileType), nullptr, nullptr);
    QBuffer file;
    if (!format || !file.open(QIODevice::ReadWrite))
        return {};
    FFmpegLogCapture quiet;
    {
        TrialMuxer trial(format, file, parameters, timeBase);
        int result = trial.result;
        if (result >= 0)
            result = avformat_write_header(trial.context.get(), nullptr);
        PacketPtr copy(av_packet_alloc());
        if (!copy)
            return {};
        AVStream* stream = result >= 0 ? trial.context->streams[0] : nullptr;
        for (size_t i = 0; result >= 0 && i < packets.size(); ++i) {
            // Each packet is referenced into a separate packet and rescaled there, so the caller's
            // packets keep their timestamps; the unref below leaves copy blank for the next one.
            result = av_packet_ref(copy.get(), packets[i].get());
            if (result < 0)
                break;
            copy->stream_index = 0;
            av_packet_rescale_ts(copy.get(), timeBase, stream->time_base);
            result = av_write_frame(trial.context.get(), copy.get());
            av_packet_unref(copy.get());
        }
        if (result >= 0)
            result = av_write_trailer(trial.context.get());
        if (result < 0)
            return {};
        avio_flush(trial.io.get());
    }
    // Read only after the block has freed the muxer and its I/O; any failure above returns an
    // empty array instead.
    return file.data();
}

} // namespace platform::media
