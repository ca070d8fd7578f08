/*
 * Builds synthetic recordings for tests with FFmpeg encoders and reads pictures and audio packets
 * back from files. makeRecording encodes libx264 pictures and optional AAC or PCM sound into MP4,
 * MOV or MPEG-TS. It first collects every packet per track, shifting timestamps and dropping sound
 * stretches as the options ask, then writes them all interleaved. makeDvRecording does the same
 * for fixed-size DV pictures through a muxer the caller names. The building functions throw
 * std::runtime_error on any FFmpeg failure; decodePicture reports failures in its result's error,
 * and audioPackets returns an empty result.
 */
#include "support/RecordingFixtures.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
}

#include "support/FFmpegHandles.h"

#include <QFile>

#include <cmath>
#include <memory>
#include <stdexcept>

namespace testsupport
{

namespace
{

using av::CodecPtr;
using av::FramePtr;
using av::InputPtr;
using av::OutputPtr;
using av::PacketPtr;

// Negative FFmpeg results become an exception carrying av_strerror's text; zero and positive
// values pass.
void check(int result, const std::string& what)
{
    if (result < 0) {
        char buffer[AV_ERROR_MAX_STRING_SIZE] = {};
        av_strerror(result, buffer, sizeof buffer);
        throw std::runtime_error("recording fixture: " + what + ": " + buffer);
    }
}

template <typename T> T* checked(T* pointer, const std::string& what)
{
    if (!pointer)
        throw std::runtime_error("recording fixture: " + what);
    return pointer;
}

// The encoder context is owned here; the stream belongs to the output format context. A dropout is
// a [from, to) stretch in seconds whose packets are left out. A jump (from, by) moves every packet
// at or after `from` by `by` seconds.
struct Track {
    CodecPtr encoder;
    AVStream* stream = nullptr;
    std::vector<std::pair<double, double>> dropouts;
    std::vector<std::pair<double, double>> jumps;
};

// Compares the packet's time before any shift is added. Example: with dropout (1.0, 2.0) and a
// 1/48000 time base, pts 48000 (1.0 s) is dropped and pts 96000 (2.0 s) is kept.
bool droppedOut(const Track& track, const AVPacket& packet)
{
    const double start = double(packet.pts) * av_q2d(track.stream->time_base);
    for (const auto& [from, to] : track.dropouts)
        if (start >= from && start < to)
            return true;
    return false;
}

// Packets are collected per track and interleaved at the end, so that a
// track's dropouts and the encoders' delays do not matter.
void encode(Track& track, const AVFrame* frame, std::vector<PacketPtr>& packets, double offset)
{
    // A null frame puts the encoder into draining, after which receive ends with AVERROR_EOF; each
    // encoder is flushed once, after its last frame.
    check(avcodec_send_frame(track.encoder.get(), frame), "send frame");
    for (;;) {
        PacketPtr packet(checked(av_packet_alloc(), "packet"));
        const int result = avcodec_receive_packet(track.encoder.get(), packet.get());
        if (result == AVERROR(EAGAIN) || result == AVERROR_EOF)
            return;
        check(result, "receive packet");
        // Uses the stream's time base as it stands after avformat_write_header, which the muxer
        // may have changed from the value set when the stream was added.
        av_packet_rescale_ts(packet.get(), track.encoder->time_base, track.stream->time_base);
        if (droppedOut(track, *packet))
            continue;
        // Jumps add up. Example: jumps (1.0, 0.5) and (2.0, 0.25) move a packet at 2.5 s by 0.75
        // s, and a packet at 1.5 s by 0.5 s.
        double jump = 0;
        for (const auto& [from, by] : track.jumps)
            if (double(packet->pts) * av_q2d(track.stream->time_base) >= from)
                jump += by;
        // Example: offset 10 s in a 1/25 time base gives 250 ticks; in 1/48000 it gives 480000
        // ticks.
        const int64_t shift = std::llround((offset + jump) / av_q2d(track.stream->time_base));
        // pts and dts move by the same amount, keeping decode order; missing timestamps stay
        // missing.
        if (packet->pts != AV_NOPTS_VALUE)
            packet->pts += shift;
        if (packet->dts != AV_NOPTS_VALUE)
            packet->dts += shift;
        packet->stream_index = track.stream->index;
        packets.push_back(std::move(packet));
    }
}

Track addVideo(AVFormatContext* format, const RecordingOptions& options)
{
    const AVCodec* codec = checked(avcodec_find_encoder_by_name("libx264"), "libx264");
    Track track;
    track.encoder.reset(checked(avcodec_alloc_context3(codec), "video encoder"));
    AVCodecContext* c = track.encoder.get();
    c->width = options.width;
    c->height = options.height;
    // A 1/frameRate time base makes each picture's pts its index, as drawPicture sets it; a GOP of
    // frameRate pictures asks for a key frame every second.
    c->time_base = { 1, options.frameRate };
    c->framerate = { options.frameRate, 1 };
    c->gop_size = options.frameRate;
    c->max_b_frames = 0;
    c->pix_fmt = AV_PIX_FMT_YUV420P;
    c->sample_aspect_ratio = options.sampleAspect;
    c->color_primaries = options.primaries;
    c->color_trc = options.transfer;
    c->colorspace = options.matrix;
    c->color_range = options.range;
    if (options.interlacedTopFirst) {
        c->flags |= AV_CODEC_FLAG_INTERLACED_DCT | AV_CODEC_FLAG_INTERLACED_ME;
        c->field_order = AV_FIELD_TT;
    }
    // Containers that want codec setup in the stream header get it as extradata instead of inside
    // packets.
    if (format->oformat->flags & AVFMT_GLOBALHEADER)
        c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    AVDictionary* settings = nullptr;
    av_dict_set(&settings, "preset", "ultrafast", 0);
    av_dict_set(&settings, "crf", "12", 0);
    if (options.interlacedTopFirst)
        av_dict_set(&settings, "x264-params", "tff=1", 0);
    // The result is kept so the dictionary is freed before check can throw.
    const int opened = avcodec_open2(c, codec, &settings);
    av_dict_free(&settings);
    check(opened, "open video encoder");
    // The stream is added after the encoder is open, so its parameters include what opening
    // produced, such as extradata.
    track.stream = checked(avformat_new_stream(format, nullptr), "video stream");
    check(avcodec_parameters_from_context(track.stream->codecpar, c), "video parameters");
    track.stream->time_base = c->time_base;
    track.stream->avg_frame_rate = c->framerate;
    track.stream->sample_aspect_ratio = options.sampleAspect;
    if (options.interlacedTopFirst)
        track.stream->codecpar->field_order = AV_FIELD_TT;
    return track;
}

Track addSound(AVFormatContext* format, const RecordingOptions& options)
{
    // Any value other than Aac or Pcm16 gives 24-bit PCM.
    const char* name = options.sound == RecordingSound::Aac ? "aac"
        : options.sound == RecordingSound::Pcm16            ? "pcm_s16le"
                                                            : "pcm_s24le";
    const AVCodec* codec = checked(avcodec_find_encoder_by_name(name), name);
    Track track;
    track.encoder.reset(checked(avcodec_alloc_context3(codec), "audio encoder"));
    AVCodecContext* c = track.encoder.get();
    c->sample_rate = options.sampleRate;
    // A nonzero mask picks the exact layout; otherwise FFmpeg's default layout for the channel
    // count is used.
    if (options.channelLayoutMask != 0)
        check(av_channel_layout_from_mask(&c->ch_layout, options.channelLayoutMask), "layout");
    else
        av_channel_layout_default(&c->ch_layout, options.channels);
    // AAC takes planar float and 16-bit PCM takes interleaved 16-bit; 24-bit PCM takes interleaved
    // 32-bit samples whose top 24 bits are encoded.
    c->sample_fmt = options.sound == RecordingSound::Aac ? AV_SAMPLE_FMT_FLTP
        : options.sound == RecordingSound::Pcm16         ? AV_SAMPLE_FMT_S16
                                                         : AV_SAMPLE_FMT_S32;
    if (options.sound == RecordingSound::Aac)
        c->bit_rate = 128000;
    // A 1/sampleRate time base makes pts the count of samples already sent.
    c->time_base = { 1, options.sampleRate };
    if (format->oformat->flags & AVFMT_GLOBALHEADER)
        c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    check(avcodec_open2(c, codec, nullptr), "open audio encoder");
    track.stream = checked(avformat_new_stream(format, nullptr), "audio stream");
    check(avcodec_parameters_from_context(track.stream->codecpar, c), "audio parameters");
    track.stream->time_base = c->time_base;
    // Only the sound track takes dropouts and jumps; the video track keeps both lists empty.
    track.dropouts = options.soundDropouts;
    track.jumps = options.soundJumps;
    return track;
}

void writeSound(Track& track, const RecordingOptions& options, std::vector<PacketPtr>& packets)
{
    AVCodecContext* c = track.encoder.get();
    const double lead = options.pictureDelaySeconds;
    // Sound starts `lead` seconds before the pictures, with t = 0 at the first picture. Example:
    // delay 0.5 s, 48 kHz, duration 2 s gives 120000 samples. Sample 24000 has t = 0 and plays at
    // startSeconds + 0.5, beside picture 0, whose offset includes the delay.
    const int64_t total = std::llround((options.durationSeconds + lead) * c->sample_rate);
    // The encoder's frame size (1024 for AAC) when it sets one; the last chunk holds what remains.
    // Example: 120000 samples make 117 chunks of 1024 and one of 192.
    const int chunk = c->frame_size > 0 ? c->frame_size : 1024;
    FramePtr frame(checked(av_frame_alloc(), "audio frame"));
    for (int64_t done = 0; done < total; done += chunk) {
        const int count = int(std::min<int64_t>(chunk, total - done));
        // av_frame_get_buffer needs a frame without buffers, so each chunk gets a fresh buffer
        // instead of overwriting one the encoder may still hold.
        av_frame_unref(frame.get());
        frame->format = c->sample_fmt;
        frame->sample_rate = c->sample_rate;
        frame->nb_samples = count;
        check(av_channel_layout_copy(&frame->ch_layout, &c->ch_layout), "audio layout");
        check(av_frame_get_buffer(frame.get(), 0), "audio buffer");
        const int channels = c->ch_layout.nb_channels;
        for (int i = 0; i < count; ++i) {
            const double t = double(done + i) / c->sample_rate - lead;
            // Without a signal function the sound is silence; values are clamped to [-1, 1] before
            // scaling.
            const double signal = std::clamp(options.signal ? options.signal(t) : 0.0, -1.0, 1.0);
            for (int ch = 0; ch < channels; ++ch) {
                // A negative onlyChannel puts the signal on every channel; otherwise the other
                // channels stay silent.
                const double value
                    = options.onlyChannel < 0 || ch == options.onlyChannel ? signal : 0.0;
                switch (c->sample_fmt) {
                case AV_SAMPLE_FMT_FLTP:
                    reinterpret_cast<float*>(frame->data[ch])[i] = float(value);
                    break;
                case AV_SAMPLE_FMT_S16:
                    reinterpret_cast<int16_t*>(frame->data[0])[i * channels + ch]
                        = int16_t(std::lrint(value * 32767.0));
                    break;
                default:
                    // Scales to 24 bits, then shifts into the top of 32: 0.5 gives 4194304 × 256 =
                    // 1073741824.
                    reinterpret_cast<int32_t*>(frame->data[0])[i * channels + ch]
                        = int32_t(std::llrint(value * 8388607.0)) * 256;
                    break;
                }
            }
        }
        frame->pts = done;
        encode(track, frame.get(), packets, options.startSeconds);
    }
    encode(track, nullptr, packets, options.startSeconds);
}

} // namespace

// Fills a YUV 4:2:0 picture with one value per plane; chroma planes are half size rounded up.
// Example: 5×3 luma gives 3×2 chroma. Only `width` bytes of each row are written, and row padding
// is left as it was.
void fillPicture(AVFrame* frame, int y, int u, int v)
{
    for (int row = 0; row < frame->height; ++row)
        std::memset(frame->data[0] + row * frame->linesize[0], y, size_t(frame->width));
    for (int row = 0; row < (frame->height + 1) / 2; ++row) {
        std::memset(frame->data[1] + row * frame->linesize[1], u, size_t(frame->width + 1) / 2);
        std::memset(frame->data[2] + row * frame->linesize[2], v, size_t(frame->width + 1) / 2);
    }
}

namespace
{

// Picture `index` of a recording: the options' drawing, or mid grey.
void drawPicture(AVFrame* frame, const RecordingOptions& options, int width, int height, int index)
{
    // Each picture gets a new buffer, since the encoder may still reference the previous one. pts
    // is set after drawing, so a draw function cannot change it.
    av_frame_unref(frame);
    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = width;
    frame->height = height;
    check(av_frame_get_buffer(frame, 0), "video buffer");
    if (options.draw)
        options.draw(frame, index);
    else
        fillPicture(frame, 128, 128, 128);
    frame->pts = index;
}

} // namespace

QString makeRecording(const QString& path, const RecordingOptions& options)
{
    // Any container other than Mp4 or Mov gives MPEG-TS.
    const char* formatName = options.container == VideoContainer::Mp4 ? "mp4"
        : options.container == VideoContainer::Mov                    ? "mov"
                                                                      : "mpegts";
    AVFormatContext* raw = nullptr;
    check(avformat_alloc_output_context2(&raw, nullptr, formatName, nullptr), "output context");
    OutputPtr format(raw);
    check(avio_open(&format->pb, QFile::encodeName(path).constData(), AVIO_FLAG_WRITE), "open");

    Track video = addVideo(format.get(), options);
    std::optional<Track> sound;
    if (options.sound != RecordingSound::None)
        sound = addSound(format.get(), options);
    // The header is written before encoding, so encode rescales to whatever stream time base the
    // muxer chose.
    check(avformat_write_header(format.get(), nullptr), "write header");

    std::vector<PacketPtr> packets;
    FramePtr frame(checked(av_frame_alloc(), "video frame"));
    // Rounded to whole pictures: 1.5 s at 30 fps gives 45 pictures.
    const int frames = int(std::llround(options.durationSeconds * options.frameRate));
    for (int i = 0; i < frames; ++i) {
        drawPicture(frame.get(), options, options.width, options.height, i);
        frame->sample_aspect_ratio = options.sampleAspect;
        if (options.interlacedTopFirst) {
            frame->interlaced_frame = 1;
            frame->top_field_first = 1;
        }
        // Pictures are offset by the picture delay as well as the start; sound is offset only by
        // the start, and writeSound puts the lead into the samples instead.
        encode(video, frame.get(), packets, options.startSeconds + options.pictureDelaySeconds);
    }
    encode(video, nullptr, packets, options.startSeconds + options.pictureDelaySeconds);
    if (sound)
        writeSound(*sound, options, packets);

    // Packets are handed over grouped by track; av_interleaved_write_frame buffers them and orders
    // them by time across streams.
    for (PacketPtr& packet : packets)
        check(av_interleaved_write_frame(format.get(), packet.get()), "write packet");
    check(av_write_trailer(format.get()), "write trailer");
    return path;
}

// DV pictures are always 720×576 at 25 fps with a 16:15 sample aspect. Only the duration and
// drawing of the options are used: no sound, no offsets, no dropouts.
QString makeDvRecording(const QString& path, const char* muxer, const RecordingOptions& options)
{
    AVFormatContext* raw = nullptr;
    check(avformat_alloc_output_context2(&raw, nullptr, muxer, nullptr), "output context");
    OutputPtr format(raw);
    check(avio_open(&format->pb, QFile::encodeName(path).constData(), AVIO_FLAG_WRITE), "open");

    const AVCodec* codec = checked(avcodec_find_encoder_by_name("dvvideo"), "dvvideo");
    Track video;
    video.encoder.reset(checked(avcodec_alloc_context3(codec), "video encoder"));
    AVCodecContext* c = video.encoder.get();
    c->width = 720;
    c->height = 576;
    c->time_base = { 1, 25 };
    c->framerate = { 25, 1 };
    c->pix_fmt = AV_PIX_FMT_YUV420P;
    c->sample_aspect_ratio = { 16, 15 };
    check(avcodec_open2(c, codec, nullptr), "open video encoder");
    video.stream = checked(avformat_new_stream(format.get(), nullptr), "video stream");
    check(avcodec_parameters_from_context(video.stream->codecpar, c), "video parameters");
    video.stream->time_base = c->time_base;
    video.stream->avg_frame_rate = c->framerate;
    // Set after the parameters are copied so it overrides the encoder's field order.
    video.stream->codecpar->field_order = AV_FIELD_UNKNOWN;
    check(avformat_write_header(format.get(), nullptr), "write header");

    std::vector<PacketPtr> packets;
    FramePtr frame(checked(av_frame_alloc(), "video frame"));
    const int frames = int(std::llround(options.durationSeconds * 25));
    for (int i = 0; i < frames; ++i) {
        drawPicture(frame.get(), options, c->width, c->height, i);
        encode(video, frame.get(), packets, 0);
    }
    encode(video, nullptr, packets, 0);
    for (PacketPtr& packet : packets)
        check(av_interleaved_write_frame(format.get(), packet.get()), "write packet");
    check(av_write_trailer(format.get()), "write trailer");
    return path;
}

// Writes the bytes of `first` and then `second` into `path`, replacing what it held; failing to
// open any of the three throws.
QString joinFiles(const QString& path, const QString& first, const QString& second)
{
    QFile a(first);
    QFile b(second);
    QFile out(path);
    if (!a.open(QIODevice::ReadOnly) || !b.open(QIODevice::ReadOnly)
        || !out.open(QIODevice::WriteOnly))
        throw std::runtime_error("recording fixture: join");
    out.write(a.readAll());
    out.write(b.readAll());
    return path;
}

// Decodes until the picture numbered `index` (0-based, in the order the decoder outputs) and
// returns it as 8-bit planes. It also returns the frame's interlacing flags and any
// mastering-display or content-light side data.
DecodedPicture decodePicture(const QString& path, int index)
{
    DecodedPicture result;
    AVFormatContext* raw = nullptr;
    if (avformat_open_input(&raw, QFile::encodeName(path).constData(), nullptr, nullptr) < 0) {
        result.error = QStringLiteral("cannot open");
        return result;
    }
    InputPtr input(raw);
    avformat_find_stream_info(input.get(), nullptr);
    const int streamIndex
        = av_find_best_stream(input.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (streamIndex < 0) {
        result.error = QStringLiteral("no video");
        return result;
    }
    const AVStream* stream = input->streams[streamIndex];
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    CodecPtr decoder(avcodec_alloc_context3(codec));
    avcodec_parameters_to_context(decoder.get(), stream->codecpar);
    if (avcodec_open2(decoder.get(), codec, nullptr) < 0) {
        result.error = QStringLiteral("no decoder");
        return result;
    }
    result.width = stream->codecpar->width;
    result.height = stream->codecpar->height;
    // Combines the stream's and the codec's sample aspect ratios.
    result.sampleAspect
        = av_guess_sample_aspect_ratio(input.get(), const_cast<AVStream*>(stream), nullptr);

    PacketPtr packet(av_packet_alloc());
    FramePtr frame(av_frame_alloc());
    int seen = 0;
    bool draining = false;
    // Asks for output first, then feeds one packet per pass. When the file ends, a null packet
    // starts draining, so pictures held inside the decoder still come out.
    for (;;) {
        const int received = avcodec_receive_frame(decoder.get(), frame.get());
        if (received == 0) {
            // Example: index 2 discards the first two decoded pictures and returns the third.
            if (seen++ < index) {
                av_frame_unref(frame.get());
                continue;
            }
            const AVPixFmtDescriptor* description
                = av_pix_fmt_desc_get(AVPixelFormat(frame->format));
            result.pixelFormat = QString::fromLatin1(description->name);
            result.fieldOrder = stream->codecpar->field_order;
            result.interlacedFrame = frame->interlaced_frame != 0;
            result.topFieldFirst = frame->top_field_first != 0;
            if (const AVFrameSideData* display
                = av_frame_get_side_data(frame.get(), AV_FRAME_DATA_MASTERING_DISPLAY_METADATA))
                result.masteringDisplay
                    = *reinterpret_cast<const AVMasteringDisplayMetadata*>(display->data);
            if (const AVFrameSideData* light
                = av_frame_get_side_data(frame.get(), AV_FRAME_DATA_CONTENT_LIGHT_LEVEL))
                result.contentLight = *reinterpret_cast<const AVContentLightMetadata*>(light->data);
            // Chroma sizes round up. Example: width 5 with log2_chroma_w 1 gives 3.
            for (int plane = 0; plane < 3; ++plane) {
                const int w = plane == 0 ? frame->width
                                         : AV_CEIL_RSHIFT(frame->width, description->log2_chroma_w);
                const int h = plane == 0
                    ? frame->height
                    : AV_CEIL_RSHIFT(frame->height, description->log2_chroma_h);
                // Samples deeper than 8 bits are read as 16-bit words and shifted down. Example:
                // 10-bit 512 becomes 128.
                const bool wide = description->comp[plane].depth > 8;
                std::vector<uint8_t> pixels(size_t(w) * size_t(h));
                for (int y = 0; y < h; ++y) {
                    const uint8_t* row = frame->data[plane] + y * frame->linesize[plane];
                    for (int x = 0; x < w; ++x)
                        pixels[size_t(y) * size_t(w) + size_t(x)] = wide
                            ? uint8_t(reinterpret_cast<const uint16_t*>(row)[x]
                                >> (description->comp[plane].depth - 8))
                            : row[x];
                }
                result.planes.push_back(std::move(pixels));
                result.planeWidths.push_back(w);
                result.planeHeights.push_back(h);
            }
            return result;
        }
        // EAGAIN during draining means no more pictures will come, so both it and EOF end the
        // search.
        if (received == AVERROR_EOF || (draining && received == AVERROR(EAGAIN)))
            break;
        if (av_read_frame(input.get(), packet.get()) < 0) {
            draining = true;
            avcodec_send_packet(decoder.get(), nullptr);
            continue;
        }
        // Packets of other streams are discarded; every packet is unreferenced before the next
        // read reuses it.
        if (packet->stream_index == streamIndex)
            avcodec_send_packet(decoder.get(), packet.get());
        av_packet_unref(packet.get());
    }
    // Reached when the stream has no more than `index` pictures.
    result.error = QStringLiteral("picture not found");
    return result;
}

// Copies the payload of each packet of the best audio stream, in file order, along with the codec
// name. It returns an empty result when the file cannot be opened or holds no audio.
AudioPackets audioPackets(const QString& path)
{
    AudioPackets result;
    AVFormatContext* raw = nullptr;
    if (avformat_open_input(&raw, QFile::encodeName(path).constData(), nullptr, nullptr) < 0)
        return result;
    InputPtr input(raw);
    avformat_find_stream_info(input.get(), nullptr);
    const int streamIndex
        = av_find_best_stream(input.get(), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (streamIndex < 0)
        return result;
    result.codecName
        = QString::fromLatin1(avcodec_get_name(input->streams[streamIndex]->codecpar->codec_id));
    PacketPtr packet(av_packet_alloc());
    while (av_read_frame(input.get(), packet.get()) >= 0) {
        if (packet->stream_index == streamIndex)
            result.payloads.emplace_back(reinterpret_cast<const char*>(packet->data), packet->size);
        av_packet_unref(packet.get());
    }
    return result;
}

} // namespace testsupport
