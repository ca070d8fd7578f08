/*
 * Reads media files back through FFmpeg for tests. probe opens a file, reads its stream info and
 * turns each stream's codec parameters, color tags, display matrix and tags into a ProbedStream.
 * decodeAudio and decodeVideo open the best stream of one type with a decoder and push every
 * packet through decodeAll, which hands each decoded frame to a callback. openInput and
 * openDecoder return empty handles and fill an error string on failure, so callers test the handle
 * and pass that string on. Audio is gathered as interleaved float samples, and video as one
 * timestamp and one mean luma per frame.
 */
#include "support/MediaProbe.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/display.h>
#include <libavutil/pixdesc.h>
#include <libswresample/swresample.h>
}

#include "support/FFmpegHandles.h"

#include <QFile>

#include <cmath>
#include <memory>

namespace testsupport
{

namespace
{

using av::CodecPtr;
using av::FramePtr;
using av::InputPtr;
using av::PacketPtr;
using av::SwrPtr;

QString errorText(int averror)
{
    // Zero-filled so the result is an empty string if FFmpeg writes nothing for the code.
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_make_error_string(text, sizeof text, averror);
    return QString::fromUtf8(text);
}

// `asStored`: a QuickTime or MP4 file's packets come as stored, its edit
// lists not applied.
InputPtr openInput(const QString& path, QString& error, bool asStored = false)
{
    AVFormatContext* context = nullptr;
    // The "file:" prefix forces the file protocol, so a path containing a colon is not taken as a
    // URL of another protocol.
    const QByteArray url = "file:" + QFile::encodeName(path);
    AVDictionary* options = nullptr;
    if (asStored)
        av_dict_set(&options, "ignore_editlist", "1", 0);
    int result = avformat_open_input(&context, url.constData(), nullptr, &options);
    // Options the demuxer did not consume stay in the dictionary, so it is freed whether or not
    // the open succeeded.
    av_dict_free(&options);
    if (result < 0) {
        error = QStringLiteral("open: ") + errorText(result);
        return nullptr;
    }
    // Wrapped only after a successful open, because a failed avformat_open_input frees the context
    // itself; from here on, the early return below closes it.
    InputPtr input(context);
    result = avformat_find_stream_info(input.get(), nullptr);
    if (result < 0) {
        error = QStringLiteral("stream info: ") + errorText(result);
        return nullptr;
    }
    return input;
}

Tags tagsOf(const AVDictionary* dictionary)
{
    Tags tags;
    const AVDictionaryEntry* entry = nullptr;
    // An empty key with AV_DICT_IGNORE_SUFFIX matches every entry, and passing the previous entry
    // continues the walk; a null dictionary yields no tags.
    while ((entry = av_dict_get(dictionary, "", entry, AV_DICT_IGNORE_SUFFIX)))
        tags.insert(QString::fromUtf8(entry->key), QString::fromUtf8(entry->value));
    return tags;
}

QString fourcc(uint32_t tag)
{
    // A zero tag means the container stores none, so this returns an empty string rather than text
    // made from zero bytes.
    if (tag == 0)
        return {};
    char text[AV_FOURCC_MAX_STRING_SIZE] = {};
    av_fourcc_make_string(text, tag);
    return QString::fromLatin1(text);
}

double seconds(int64_t value, AVRational timeBase)
{
    // An unset timestamp counts as 0; for example, 3600 in a 1/90000 time base gives 0.04 seconds.
    return value == AV_NOPTS_VALUE ? 0.0 : static_cast<double>(value) * av_q2d(timeBase);
}

ProbedStream describe(const AVStream* stream)
{
    const AVCodecParameters* parameters = stream->codecpar;
    ProbedStream result;
    result.index = stream->index;
    result.id = stream->id;
    const char* type = av_get_media_type_string(parameters->codec_type);
    result.mediaType = QString::fromUtf8(type ? type : "unknown");
    result.codecName = QString::fromUtf8(avcodec_get_name(parameters->codec_id));
    result.codecTag = fourcc(parameters->codec_tag);
    // Profile fields stay unset when the codec reports none; a known number without a name gives
    // an empty profileName.
    if (parameters->profile != FF_PROFILE_UNKNOWN) {
        result.profile = parameters->profile;
        const char* name = avcodec_profile_name(parameters->codec_id, parameters->profile);
        result.profileName = QString::fromUtf8(name ? name : "");
    }
    if (parameters->codec_type == AVMEDIA_TYPE_VIDEO) {
        const char* pixelFormat
            = av_get_pix_fmt_name(static_cast<AVPixelFormat>(parameters->format));
        result.pixelFormat = QString::fromUtf8(pixelFormat ? pixelFormat : "");
        result.width = parameters->width;
        result.height = parameters->height;
        // A zero denominator means the rate is unknown and gives 0.0; 25/1 gives 25.0.
        result.averageFrameRate = stream->avg_frame_rate.den ? av_q2d(stream->avg_frame_rate) : 0.0;
        result.colorPrimaries
            = QString::fromUtf8(av_color_primaries_name(parameters->color_primaries));
        result.colorTransfer = QString::fromUtf8(av_color_transfer_name(parameters->color_trc));
        result.colorMatrix = QString::fromUtf8(av_color_space_name(parameters->color_space));
        size_t size = 0;
        const uint8_t* matrix = av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, &size);
        // A display matrix is nine 32-bit values (36 bytes); shorter side data is ignored and
        // rotation stays unset.
        if (matrix && size >= 9 * sizeof(int32_t))
            result.rotation = av_display_rotation_get(reinterpret_cast<const int32_t*>(matrix));
    }
    if (parameters->codec_type == AVMEDIA_TYPE_AUDIO) {
        result.sampleRate = parameters->sample_rate;
        result.channels = parameters->ch_layout.nb_channels;
        char layout[64] = {};
        if (av_channel_layout_describe(&parameters->ch_layout, layout, sizeof layout) > 0)
            result.channelLayout = QString::fromUtf8(layout);
        result.bitsPerCodedSample = parameters->bits_per_coded_sample;
        result.bitsPerRawSample = parameters->bits_per_raw_sample;
        const char* sampleFormat
            = av_get_sample_fmt_name(static_cast<AVSampleFormat>(parameters->format));
        result.sampleFormat = QString::fromUtf8(sampleFormat ? sampleFormat : "");
        // The number of priming samples the encoder put before the real audio, as the container
        // states it.
        result.initialPadding = parameters->initial_padding;
    }
    // A stream without a stated duration reports 0; frameCount is 0 when the container does not
    // count frames.
    result.duration = seconds(stream->duration, stream->time_base);
    result.frameCount = stream->nb_frames;
    result.tags = tagsOf(stream->metadata);
    return result;
}

// An open input and its decoder; streamIndex stays -1, and both handles null, on failure.
struct OpenDecoder {
    InputPtr input;
    CodecPtr codec;
    int streamIndex = -1;
};

OpenDecoder openDecoder(
    const QString& path, AVMediaType type, QString& error, bool asStored = false)
{
    OpenDecoder decoder;
    decoder.input = openInput(path, error, asStored);
    if (!decoder.input)
        return {};
    const AVCodec* codec = nullptr;
    // Picks the stream and the decoder for it together; a negative index means the file has no
    // stream of this type.
    decoder.streamIndex = av_find_best_stream(decoder.input.get(), type, -1, -1, &codec, 0);
    if (decoder.streamIndex < 0 || !codec) {
        error = QStringLiteral("no decodable stream");
        return {};
    }
    decoder.codec.reset(avcodec_alloc_context3(codec));
    const AVStream* stream = decoder.input->streams[decoder.streamIndex];
    int result = avcodec_parameters_to_context(decoder.codec.get(), stream->codecpar);
    if (result >= 0) {
        // Lets the decoder read packet timestamps in the stream's own time base.
        decoder.codec->pkt_timebase = stream->time_base;
        if (asStored)
            decoder.codec->flags2 |= AV_CODEC_FLAG2_SKIP_MANUAL; // the priming too
        result = avcodec_open2(decoder.codec.get(), codec, nullptr);
    }
    if (result < 0) {
        error = QStringLiteral("decoder: ") + errorText(result);
        return {};
    }
    return decoder;
}

// Feeds every packet of the stream and hands each decoded frame to `take`.
template <typename Take> QString decodeAll(OpenDecoder& decoder, Take take)
{
    PacketPtr packet(av_packet_alloc());
    FramePtr frame(av_frame_alloc());
    // Drains every frame ready now; EAGAIN (needs more input) and EOF (fully flushed) are the
    // normal ends, not errors.
    auto receive = [&]() -> QString {
        for (;;) {
            const int result = avcodec_receive_frame(decoder.codec.get(), frame.get());
            if (result == AVERROR(EAGAIN) || result == AVERROR_EOF)
                return {};
            if (result < 0)
                return QStringLiteral("decode: ") + errorText(result);
            const QString error = take(frame.get());
            // The frame is reused for the next receive, so its buffers are released after each
            // callback.
            av_frame_unref(frame.get());
            if (!error.isEmpty())
                return error;
        }
    };
    for (;;) {
        // Packets of every stream arrive here; those of other streams are dropped unread.
        const int read = av_read_frame(decoder.input.get(), packet.get());
        if (read == AVERROR_EOF)
            break;
        if (read < 0)
            return QStringLiteral("read: ") + errorText(read);
        if (packet->stream_index == decoder.streamIndex) {
            const int sent = avcodec_send_packet(decoder.codec.get(), packet.get());
            // The decoder holds its own reference after sending, so the packet can be reused for
            // the next read.
            av_packet_unref(packet.get());
            if (sent < 0)
                return QStringLiteral("decode: ") + errorText(sent);
            if (QString error = receive(); !error.isEmpty())
                return error;
        } else {
            av_packet_unref(packet.get());
        }
    }
    // A null packet starts draining, and the last receive returns frames the decoder still holds
    // back, such as reordered B-frames.
    avcodec_send_packet(decoder.codec.get(), nullptr);
    return receive();
}

} // namespace

// Returns a pointer into streams, or null when no stream has this media type ("audio", "video",
// ...).
const ProbedStream* ProbeResult::first(const QString& mediaType) const
{
    for (const ProbedStream& stream : streams) {
        if (stream.mediaType == mediaType)
            return &stream;
    }
    return nullptr;
}

// When the file cannot be opened, only result.error is set.
ProbeResult probe(const QString& path)
{
    ProbeResult result;
    InputPtr input = openInput(path, result.error);
    if (!input)
        return result;
    result.formatName = QString::fromUtf8(input->iformat->name);
    // Container duration is in AV_TIME_BASE units (microseconds), so 500000 gives 0.5 seconds.
    result.duration = input->duration == AV_NOPTS_VALUE
        ? 0.0
        : static_cast<double>(input->duration) / AV_TIME_BASE;
    result.tags = tagsOf(input->metadata);
    for (unsigned i = 0; i < input->nb_streams; ++i)
        result.streams.push_back(describe(input->streams[i]));
    return result;
}

// Samples are interleaved, so with 2 channels frame 3 of channel 1 sits at index 7; channel must
// lie below channels, and a sine of amplitude 0.5 gives about 0.354.
double DecodedAudio::rms(int channel) const
{
    // No frames gives 0 instead of dividing by zero.
    if (frames() == 0)
        return 0;
    double sum = 0;
    for (int64_t i = 0; i < frames(); ++i) {
        const double value = samples[static_cast<size_t>(i * channels + channel)];
        sum += value * value;
    }
    return std::sqrt(sum / static_cast<double>(frames()));
}

// The largest absolute sample in the channel, or 0 when there are no frames.
double DecodedAudio::peak(int channel) const
{
    double peak = 0;
    for (int64_t i = 0; i < frames(); ++i)
        peak = std::max(
            peak, std::fabs(double(samples[static_cast<size_t>(i * channels + channel)])));
    return peak;
}

DecodedAudio decodeAudio(const QString& path, bool asStored)
{
    DecodedAudio audio;
    OpenDecoder decoder = openDecoder(path, AVMEDIA_TYPE_AUDIO, audio.error, asStored);
    if (!decoder.codec)
        return audio;
    audio.sampleRate = decoder.codec->sample_rate;
    audio.channels = decoder.codec->ch_layout.nb_channels;

    SwrPtr converter;
    audio.error = decodeAll(decoder, [&](const AVFrame* frame) -> QString {
        // The converter is built from the first frame, whose sample format and layout are only
        // known then; it keeps rate and layout and only changes the format to packed float.
        if (!converter) {
            SwrContext* context = nullptr;
            // FFmpeg 5.1 takes the layouts by non-const pointer; it only reads them.
            auto* layout = const_cast<AVChannelLayout*>(&frame->ch_layout);
            if (swr_alloc_set_opts2(&context, layout, AV_SAMPLE_FMT_FLT, frame->sample_rate, layout,
                    static_cast<AVSampleFormat>(frame->format), frame->sample_rate, 0, nullptr)
                    < 0
                || swr_init(context) < 0) {
                // A failed setup frees the partial context, and the error ends decodeAll.
                swr_free(&context);
                return QStringLiteral("converter");
            }
            converter.reset(context);
        }
        const size_t start = audio.samples.size();
        // Grows by nb_samples × channels floats, e.g. 1024 stereo samples add 2048.
        audio.samples.resize(start + static_cast<size_t>(frame->nb_samples) * audio.channels);
        auto* out = reinterpret_cast<uint8_t*>(audio.samples.data() + start);
        const int converted = swr_convert(converter.get(), &out, frame->nb_samples,
            const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples);
        // With no rate change every input sample yields one output sample, so any other count is
        // treated as an error.
        if (converted != frame->nb_samples)
            return QStringLiteral("convert");
        return {};
    });
    return audio;
}

DecodedVideo decodeVideo(const QString& path)
{
    DecodedVideo video;
    OpenDecoder decoder = openDecoder(path, AVMEDIA_TYPE_VIDEO, video.error);
    if (!decoder.codec)
        return video;
    const AVRational timeBase = decoder.input->streams[decoder.streamIndex]->time_base;
    video.error = decodeAll(decoder, [&](const AVFrame* frame) -> QString {
        const char* name = av_get_pix_fmt_name(static_cast<AVPixelFormat>(frame->format));
        // Overwritten on every frame, so the last decoded frame's format and size remain.
        video.pixelFormat = QString::fromUtf8(name ? name : "");
        video.width = frame->width;
        video.height = frame->height;
        // Timestamps are collected in decoding output order and converted from the stream's time
        // base.
        video.timestamps.push_back(seconds(frame->best_effort_timestamp, timeBase));
        const AVPixFmtDescriptor* descriptor
            = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(frame->format));
        // Formats deeper than 8 bits store each luma sample in 16 bits; dividing by 4 brings
        // 10-bit values to the 8-bit range (1023 gives about 255.8).
        const bool wide = descriptor && descriptor->comp[0].depth > 8;
        double sum = 0;
        for (int y = 0; y < frame->height; ++y) {
            // Rows are stepped by linesize, which can exceed the width because of padding.
            const uint8_t* row = frame->data[0] + static_cast<ptrdiff_t>(y) * frame->linesize[0];
            for (int x = 0; x < frame->width; ++x)
                sum += wide ? reinterpret_cast<const uint16_t*>(row)[x] / 4.0 : row[x];
        }
        video.meanLuma.push_back(sum / (static_cast<double>(frame->width) * frame->height));
        return {};
    });
    return video;
}

} // namespace testsupport
