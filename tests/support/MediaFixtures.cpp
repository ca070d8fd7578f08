/*
 * Builds media test fixtures with FFmpeg and edits files at the byte level. makeAudioFile and
 * makeVideoFile each run the same sequence: open an output context, configure and open encoders,
 * add streams, and write the header. They then push deterministic synthetic samples or frames
 * through encodeAndWrite, drain the encoders and write the trailer; libavformat needs that header,
 * packets, trailer order. The remaining public functions damage or patch existing files:
 * truncating them, rewriting chunk size fields, or flipping a QuickTime track's enabled flag.
 * Failures throw std::runtime_error through fail, and the av:: handles free FFmpeg objects even
 * when a throw interrupts writing.
 */
#include "support/MediaFixtures.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/display.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
}

#include "support/FFmpegHandles.h"

#include <QFile>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

namespace testsupport
{

namespace
{

using av::CodecPtr;
using av::FramePtr;
using av::OutputPtr;
using av::PacketPtr;

// The message always starts with "media fixture: ". Only a negative FFmpeg code appends
// av_strerror's text; zero or positive codes add nothing. Because it is [[noreturn]], callers such
// as pickSampleFormat can end without a return statement.
[[noreturn]] void fail(const std::string& what, int code = 0)
{
    std::string text = "media fixture: " + what;
    if (code < 0) {
        char buffer[AV_ERROR_MAX_STRING_SIZE] = {};
        av_strerror(code, buffer, sizeof buffer);
        text += std::string(": ") + buffer;
    }
    throw std::runtime_error(text);
}

// Any negative FFmpeg result throws, and zero or positive results pass, so calls returning counts
// or 0 on success both work.
void check(int result, const std::string& what)
{
    if (result < 0)
        fail(what, result);
}

OutputPtr openOutput(const QString& path, const char* formatName)
{
    // The static initializer runs once per process, the first time any output is opened, and
    // lowers FFmpeg's global log level for every later call as well.
    static const bool quiet = [] {
        av_log_set_level(AV_LOG_ERROR); // encoders' statistics are noise in test logs
        return true;
    }();
    (void)quiet;
    AVFormatContext* raw = nullptr;
    const QByteArray file = path.toUtf8();
    check(avformat_alloc_output_context2(&raw, nullptr, formatName, file.constData()),
        "output context");
    OutputPtr context(raw);
    // Formats flagged AVFMT_NOFILE do their own I/O, so no AVIO context is opened for them. This
    // matches OutputDeleter, which closes pb only for the other formats.
    if (!(context->oformat->flags & AVFMT_NOFILE))
        check(avio_open(&context->pb, file.constData(), AVIO_FLAG_WRITE),
            "open " + file.toStdString());
    return context;
}

void setTags(AVDictionary** dictionary, const FixtureTags& tags)
{
    // With flags 0, a key that is already present is overwritten, so a later duplicate tag
    // replaces the earlier one.
    for (const auto& [key, value] : tags)
        check(av_dict_set(dictionary, key.c_str(), value.c_str(), 0), "tag " + key);
}

CodecPtr openEncoder(const AVCodec* codec, const std::function<void(AVCodecContext*)>& setUp,
    AVDictionary* options = nullptr)
{
    CodecPtr context(avcodec_alloc_context3(codec));
    if (!context)
        fail("codec context");
    setUp(context.get());
    // avcodec_open2 removes the options it recognises and leaves the rest in opts. Freeing opts
    // here takes ownership of the caller's dictionary, so callers must not free it themselves. It
    // is freed before check so a failed open does not leak it.
    AVDictionary* opts = options;
    const int result = avcodec_open2(context.get(), codec, &opts);
    av_dict_free(&opts);
    check(result, std::string("open encoder ") + codec->name);
    return context;
}

const AVCodec* findEncoder(const char* name)
{
    const AVCodec* codec = avcodec_find_encoder_by_name(name);
    if (!codec)
        fail(std::string("no encoder ") + name);
    return codec;
}

AVStream* addStream(AVFormatContext* format, const AVCodecContext* encoder)
{
    AVStream* stream = avformat_new_stream(format, nullptr);
    if (!stream)
        fail("new stream");
    check(avcodec_parameters_from_context(stream->codecpar, encoder), "stream parameters");
    // The muxer may change the stream's time base in avformat_write_header, which is why
    // encodeAndWrite rescales every packet from the encoder's time base.
    stream->time_base = encoder->time_base;
    return stream;
}

// Send one frame (or nullptr to drain) and write every packet that comes out.
void encodeAndWrite(AVFormatContext* format, AVCodecContext* encoder, AVStream* stream,
    const AVFrame* frame, int64_t ptsOffset = 0)
{
    // A nullptr frame switches the encoder into draining. The loop then collects packets until
    // EAGAIN (more input needed) or EOF (fully drained); any other negative code throws.
    check(avcodec_send_frame(encoder, frame), "send frame");
    PacketPtr packet(av_packet_alloc());
    while (true) {
        const int result = avcodec_receive_packet(encoder, packet.get());
        if (result == AVERROR(EAGAIN) || result == AVERROR_EOF)
            return;
        check(result, "receive packet");
        av_packet_rescale_ts(packet.get(), encoder->time_base, stream->time_base);
        // The offset is added after rescaling, so it is in stream time-base units. Unset pts or
        // dts stay unset. makeVideoFile uses the offset to start streams at options.startSeconds.
        if (ptsOffset != 0) {
            if (packet->pts != AV_NOPTS_VALUE)
                packet->pts += ptsOffset;
            if (packet->dts != AV_NOPTS_VALUE)
                packet->dts += ptsOffset;
        }
        packet->stream_index = stream->index;
        check(av_interleaved_write_frame(format, packet.get()), "write packet");
    }
}

// Deterministic samples in −amplitude…amplitude.
class SignalSource
{
public:
    // The default seed is 22222, so two sources built with equal arguments produce identical
    // noise.
    SignalSource(
        Signal signal, double frequency, double amplitude, int sampleRate, uint32_t seed = 22222u)
        : signal_(signal)
        , frequency_(frequency)
        , amplitude_(amplitude)
        , sampleRate_(sampleRate)
        , state_(seed)
    {
    }
    double sample(int64_t index)
    {
        switch (signal_) {
        case Signal::Sine:
            // Sine depends only on the absolute index, so its phase stays continuous across frames
            // and sources.
            return amplitude_ * std::sin(2.0 * M_PI * frequency_ * double(index) / sampleRate_);
        case Signal::Noise:
            // Noise and speech ignore the index's order and carry state, so each sample must be
            // requested exactly once and in sequence to stay deterministic.
            return amplitude_ * nextNoise();
        case Signal::Speech:
            return amplitude_ * speech(index);
        case Signal::Silence:
            break;
        }
        return 0.0;
    }

private:
    double nextNoise()
    {
        // The linear congruential step wraps modulo 2³² through uint32_t arithmetic. The top 24
        // bits divided by 2²⁴ give 0…1, mapped to −1…1: for example, state >> 8 = 2²³ gives 0.5·2
        // − 1 = 0.
        state_ = state_ * 1664525u + 1013904223u;
        return double(state_ >> 8) / double(1u << 24) * 2.0 - 1.0;
    }

    // One syllable every 0.4 s: 0.22 s voiced, 0.06 s of hiss, then silence.
    double speech(int64_t index)
    {
        constexpr double syllable = 0.4;
        constexpr double voiced = 0.22;
        constexpr double hiss = 0.06;
        const double t = double(index) / sampleRate_;
        // count numbers the syllable and at is the time inside it, so t = 0.9 s gives count 2 and
        // at = 0.1 s, which falls in the voiced part.
        const int count = int(t / syllable);
        const double at = t - count * syllable;
        // Each syllable its own vowel and pitch contour.
        static constexpr double formants[4][3]
            = { { 730, 1090, 2440 }, { 270, 2290, 3010 }, { 570, 840, 2410 }, { 530, 1840, 2480 } };
        // The four formant sets are used in turn: syllable 5 reuses the set of syllable 1.
        const double* vowel = formants[count % 4];
        // Pitch rises by 60 Hz across the voiced part, or falls by 30 Hz when count % 3 is 1, on
        // top of a 10 Hz step per count % 5. For count 1 at 0.11 s: 100 + 60·0.5·(−0.5) + 10 = 95
        // Hz.
        const double pitch
            = 100.0 + 60.0 * at / voiced * ((count % 3) == 1 ? -0.5 : 1.0) + 10.0 * (count % 5);
        // Accumulating phase instead of computing it from time keeps the waveform continuous while
        // pitch changes. This is why samples must come in order.
        phase_ += 2.0 * M_PI * pitch / sampleRate_;
        const double previous = lastNoise_;
        // Noise advances on every call, even during voiced or silent parts, so the hiss depends on
        // the full history of calls.
        lastNoise_ = nextNoise();
        if (at < voiced) {
            const double envelope = std::sin(M_PI * at / voiced);
            double sum = 0;
            double norm = 0;
            // Harmonics stop below 4 kHz or the Nyquist frequency, whichever is lower.
            for (int k = 1; k * pitch < std::min(4000.0, sampleRate_ / 2.0); ++k) {
                double gain = 0;
                for (const double formant : { vowel[0], vowel[1], vowel[2] }) {
                    // Each formant contributes a peak of half-width 90 Hz: a harmonic 90 Hz away
                    // from a formant gets 0.5 from that formant, and one exactly on it gets 1.
                    const double off = (k * pitch - formant) / 90.0;
                    gain += 1.0 / (1.0 + off * off);
                }
                gain /= k; // the voice's own tilt
                sum += gain * std::sin(k * phase_);
                norm += gain;
            }
            // Dividing by the sum of gains bounds the weighted sine sum to ±1, so the output never
            // exceeds the envelope. The max guards against an empty harmonic loop.
            return envelope * sum / std::max(norm, 1e-9);
        }
        if (at < voiced + hiss) {
            // High-passed noise, as an "s".
            const double envelope = std::sin(M_PI * (at - voiced) / hiss);
            // The first difference of two successive noise values acts as a high-pass. Their
            // difference lies in −2…2, so after × 0.5 × 0.3 the hiss stays within ±0.3.
            return 0.3 * envelope * (lastNoise_ - previous) * 0.5;
        }
        return 0.0;
    }

    double phase_ = 0;
    double lastNoise_ = 0;

    Signal signal_;
    double frequency_;
    double amplitude_;
    int sampleRate_;
    uint32_t state_;
};

// Writes `value` into sample `index` of channel `channel` of `frame`,
// clipped to −1…1 unless the frame is float and `clip` is false.
void putSample(AVFrame* frame, int index, int channel, int channels, double value, bool clip = true)
{
    const auto format = static_cast<AVSampleFormat>(frame->format);
    const bool planar = av_sample_fmt_is_planar(format);
    // Planar formats give each channel its own plane indexed by sample. Packed formats interleave
    // samples, so stereo packed sample 5 of channel 1 sits at slot 11.
    const int slot = planar ? index : index * channels + channel;
    uint8_t* base = frame->data[planar ? channel : 0];
    // Only packed float with clip false escapes clamping, so a float file can carry out-of-range
    // spikes while integer formats are always limited to −1…1.
    if (clip || av_get_packed_sample_fmt(format) != AV_SAMPLE_FMT_FLT)
        value = std::clamp(value, -1.0, 1.0);
    switch (av_get_packed_sample_fmt(format)) {
    case AV_SAMPLE_FMT_S16:
        // Scaling by 32767 maps −1 to −32767, so −32768 is never written; the 32-bit case does the
        // same with 2147483647.
        reinterpret_cast<int16_t*>(base)[slot] = int16_t(std::lrint(value * 32767.0));
        break;
    case AV_SAMPLE_FMT_S32:
        reinterpret_cast<int32_t*>(base)[slot] = int32_t(std::llrint(value * 2147483647.0));
        break;
    case AV_SAMPLE_FMT_FLT:
        reinterpret_cast<float*>(base)[slot] = float(value);
        break;
    default:
        fail("unexpected sample format");
    }
}

// Encodes `options.durationSeconds` of the signal on `stream` through `encoder`.
void writeSignal(AVFormatContext* format, AVCodecContext* encoder, AVStream* stream,
    const AudioFixtureOptions& options, int64_t ptsOffset = 0)
{
    const int channels = encoder->ch_layout.nb_channels;
    std::vector<SignalSource> sources;
    // With distinct channels, channel c gets its own source at frequency × (c + 1) and seed 22222
    // + c. Otherwise one shared source feeds every channel.
    for (int c = 0; c < (options.distinctChannels ? channels : 1); ++c)
        sources.emplace_back(options.signal, options.frequency * (c + 1), options.amplitude,
            encoder->sample_rate, 22222u + uint32_t(c));
    const int64_t total = std::llround(options.durationSeconds * encoder->sample_rate);
    // An encoder reporting frame_size 0 gets 1024-sample chunks. The last chunk may be shorter:
    // 2500 samples go out as 1024, 1024 and 452.
    const int chunk = encoder->frame_size > 0 ? encoder->frame_size : 1024;
    FramePtr frame(av_frame_alloc());
    for (int64_t done = 0; done < total;) {
        const int count = int(std::min<int64_t>(chunk, total - done));
        // Unreferencing first lets av_frame_get_buffer allocate a fresh buffer for this chunk's
        // fields.
        av_frame_unref(frame.get());
        frame->format = encoder->sample_fmt;
        frame->sample_rate = encoder->sample_rate;
        frame->nb_samples = count;
        check(av_channel_layout_copy(&frame->ch_layout, &encoder->ch_layout), "frame layout");
        check(av_frame_get_buffer(frame.get(), 0), "audio frame buffer");
        for (int i = 0; i < count; ++i) {
            if (options.distinctChannels) {
                for (int c = 0; c < channels; ++c)
                    putSample(frame.get(), i, c, channels, sources[size_t(c)].sample(done + i));
            } else {
                const double value = sources.front().sample(done + i);
                for (int c = 0; c < channels; ++c)
                    putSample(frame.get(), i, c, channels,
                        options.onlyChannel < 0 || c == options.onlyChannel ? value : 0.0);
            }
        }
        // The spike overwrites sample total/2 in every channel, unclipped, inside the one chunk
        // that holds it. With 48000 samples in chunks of 1024, that is offset 448 of the chunk
        // starting at 23552.
        if (options.spike && total / 2 >= done && total / 2 < done + count)
            for (int c = 0; c < channels; ++c)
                putSample(frame.get(), int(total / 2 - done), c, channels, *options.spike, false);
        // pts counts samples, which fits the {1, sampleRate} time base both callers set on the
        // encoder.
        frame->pts = done;
        encodeAndWrite(format, encoder, stream, frame.get(), ptsOffset);
        done += count;
    }
    // Drains the encoder so its buffered final packets are written before the trailer.
    encodeAndWrite(format, encoder, stream, nullptr, ptsOffset);
}

AVSampleFormat pickSampleFormat(const AVCodec* codec, std::initializer_list<AVSampleFormat> wanted)
{
    // The first entry of `wanted` that the codec lists wins, so the order of `wanted` is the order
    // of preference. A codec with no format list fails.
    for (AVSampleFormat format : wanted)
        for (const AVSampleFormat* f = codec->sample_fmts; f && *f != AV_SAMPLE_FMT_NONE; ++f)
            if (*f == format)
                return format;
    fail(std::string("no usable sample format for ") + codec->name);
}

const char* pcmEncoder(AudioContainer container, int bitDepth)
{
    // AIFF stores big-endian samples; the other containers that reach here get little-endian ones,
    // and 32-bit means float rather than integer.
    const bool bigEndian = container == AudioContainer::Aiff;
    switch (bitDepth) {
    case 16:
        return bigEndian ? "pcm_s16be" : "pcm_s16le";
    case 24:
        return bigEndian ? "pcm_s24be" : "pcm_s24le";
    case 32:
        return bigEndian ? "pcm_f32be" : "pcm_f32le";
    default:
        fail("unsupported PCM bit depth");
    }
}

// A small PNG picture, encoded with FFmpeg's PNG encoder.
std::vector<uint8_t> makePngPicture()
{
    // Encodes a 16×16 RGB24 frame; the time base only has to be valid for the encoder to open.
    CodecPtr encoder = openEncoder(findEncoder("png"), [](AVCodecContext* c) {
        c->width = 16;
        c->height = 16;
        c->pix_fmt = AV_PIX_FMT_RGB24;
        c->time_base = { 1, 1 };
    });
    FramePtr frame(av_frame_alloc());
    frame->format = AV_PIX_FMT_RGB24;
    frame->width = 16;
    frame->height = 16;
    check(av_frame_get_buffer(frame.get(), 0), "picture buffer");
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16 * 3; ++x)
            frame->data[0][y * frame->linesize[0] + x] = uint8_t(x * 5 + y * 11);
    frame->pts = 0;
    check(avcodec_send_frame(encoder.get(), frame.get()), "send picture");
    // Flushing right after the single frame makes its packet available, so one receive call
    // returns it.
    check(avcodec_send_frame(encoder.get(), nullptr), "flush picture");
    PacketPtr packet(av_packet_alloc());
    check(avcodec_receive_packet(encoder.get(), packet.get()), "receive picture");
    return std::vector<uint8_t>(packet->data, packet->data + packet->size);
}

// The cover stream is described by hand with no encoder behind it. The attached-picture
// disposition makes muxers store its single packet as cover art.
AVStream* addCoverStream(AVFormatContext* format)
{
    AVStream* stream = avformat_new_stream(format, nullptr);
    if (!stream)
        fail("cover stream");
    stream->disposition = AV_DISPOSITION_ATTACHED_PIC;
    stream->codecpar->codec_type = AVMEDIA_TYPE_VIDEO;
    stream->codecpar->codec_id = AV_CODEC_ID_PNG;
    stream->codecpar->width = 16;
    stream->codecpar->height = 16;
    stream->time_base = { 1, 90000 };
    return stream;
}

void writeCover(AVFormatContext* format, AVStream* stream)
{
    std::vector<uint8_t> png = makePngPicture();
    PacketPtr packet(av_packet_alloc());
    check(av_new_packet(packet.get(), int(png.size())), "cover packet");
    std::copy(png.begin(), png.end(), packet->data);
    packet->stream_index = stream->index;
    packet->flags |= AV_PKT_FLAG_KEY;
    // The picture is one keyframe packet at time 0, written straight from makePngPicture's bytes.
    packet->pts = packet->dts = 0;
    check(av_interleaved_write_frame(format, packet.get()), "write cover");
}

} // namespace

// Picks the muxer and, for compressed containers, the encoder. WAV, AIFF and CAF are left without
// a codec and fall through to a PCM encoder chosen by bit depth. M4a uses the "ipod" muxer, with
// ALAC or AAC.
QString makeAudioFile(const QString& path, const AudioFixtureOptions& options)
{
    const char* formatName = nullptr;
    const AVCodec* codec = nullptr;
    switch (options.container) {
    case AudioContainer::Wav:
        formatName = "wav";
        break;
    case AudioContainer::Aiff:
        formatName = "aiff";
        break;
    case AudioContainer::Caf:
        formatName = "caf";
        break;
    case AudioContainer::M4a:
        formatName = "ipod";
        codec = findEncoder(options.alac ? "alac" : "aac");
        break;
    case AudioContainer::Flac:
        formatName = "flac";
        codec = findEncoder("flac");
        break;
    case AudioContainer::Mp3:
        formatName = "mp3";
        codec = findEncoder("libmp3lame");
        break;
    case AudioContainer::Ac3:
        formatName = "ac3";
        codec = findEncoder("ac3");
        break;
    case AudioContainer::Ogg:
        formatName = "ogg";
        codec = findEncoder("libvorbis");
        break;
    }
    if (!codec)
        codec = findEncoder(pcmEncoder(options.container, options.bitDepth));

    OutputPtr format = openOutput(path, formatName);
    CodecPtr encoder = openEncoder(codec, [&](AVCodecContext* c) {
        c->sample_rate = options.sampleRate;
        // A nonzero channel mask takes precedence over the plain channel count.
        if (options.channelLayoutMask != 0)
            check(av_channel_layout_from_mask(&c->ch_layout, options.channelLayoutMask),
                "channel layout");
        else
            av_channel_layout_default(&c->ch_layout, options.channels);
        c->time_base = { 1, options.sampleRate };
        // Every lossy codec takes its bit rate from aacBitRate, not only AAC.
        if (codec->id == AV_CODEC_ID_AAC) {
            c->sample_fmt = AV_SAMPLE_FMT_FLTP;
            c->bit_rate = options.aacBitRate;
        } else if (codec->id == AV_CODEC_ID_VORBIS) {
            c->sample_fmt = AV_SAMPLE_FMT_FLTP;
            c->bit_rate = options.aacBitRate;
        } else if (codec->id == AV_CODEC_ID_AC3) {
            c->sample_fmt = AV_SAMPLE_FMT_FLTP;
            c->bit_rate = options.aacBitRate;
        } else if (codec->id == AV_CODEC_ID_MP3) {
            c->sample_fmt = pickSampleFormat(codec, { AV_SAMPLE_FMT_FLTP, AV_SAMPLE_FMT_S16P });
            c->bit_rate = options.aacBitRate;
        } else if (codec->id == AV_CODEC_ID_FLAC || codec->id == AV_CODEC_ID_ALAC) {
            // Depths above 16 use 32-bit integer sample formats that declare 24 significant bits;
            // otherwise 16-bit formats are used.
            const bool deep = options.bitDepth > 16;
            c->sample_fmt = deep
                ? pickSampleFormat(codec, { AV_SAMPLE_FMT_S32, AV_SAMPLE_FMT_S32P })
                : pickSampleFormat(codec, { AV_SAMPLE_FMT_S16, AV_SAMPLE_FMT_S16P });
            c->bits_per_raw_sample = deep ? 24 : 16;
        } else {
            // PCM encoders take their first listed format, so pcm_f32le yields float samples. Only
            // 24-bit PCM declares its raw sample depth.
            c->sample_fmt = codec->sample_fmts[0];
            if (options.bitDepth == 24)
                c->bits_per_raw_sample = 24;
        }
        // Containers flagged AVFMT_GLOBALHEADER need codec setup data out of band, so the encoder
        // is asked to produce it as extradata.
        if (format->oformat->flags & AVFMT_GLOBALHEADER)
            c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    });
    AVStream* stream = addStream(format.get(), encoder.get());
    // Every stream has to exist before avformat_write_header, so the cover stream is added here
    // even though it is written later.
    AVStream* cover = options.coverPicture ? addCoverStream(format.get()) : nullptr;
    setTags(&format->metadata, options.tags);

    AVDictionary* muxOptions = nullptr;
    if (options.fastStart)
        av_dict_set(&muxOptions, "movflags", "faststart", 0);
    if (options.container == AudioContainer::Mp3 && !options.mp3LengthHeader)
        av_dict_set(&muxOptions, "write_xing", "0", 0);
    // The muxer consumes the options it recognises. The dictionary is freed before check so a
    // failed header does not leak it.
    const int headerResult = avformat_write_header(format.get(), &muxOptions);
    av_dict_free(&muxOptions);
    check(headerResult, "write header");
    // The cover packet goes out before any audio packet, at time 0.
    if (cover)
        writeCover(format.get(), cover);
    writeSignal(format.get(), encoder.get(), stream, options);
    check(av_write_trailer(format.get()), "write trailer");
    return path;
}

namespace
{

const char* videoEncoderName(VideoCodec codec)
{
    switch (codec) {
    case VideoCodec::H264:
        return "libx264";
    case VideoCodec::Hevc:
        return "libx265";
    case VideoCodec::Mpeg4:
        return "mpeg4";
    case VideoCodec::ProRes:
        return "prores_ks";
    case VideoCodec::Vp8:
        return "libvpx";
    }
    // Covers values outside the enumeration.
    return "libx264";
}

AVFieldOrder toFieldOrder(FixtureFieldOrder order)
{
    switch (order) {
    case FixtureFieldOrder::Unknown:
        return AV_FIELD_UNKNOWN;
    case FixtureFieldOrder::Progressive:
        return AV_FIELD_PROGRESSIVE;
    case FixtureFieldOrder::TopFirst:
        return AV_FIELD_TT;
    case FixtureFieldOrder::BottomFirst:
        return AV_FIELD_BB;
    }
    return AV_FIELD_UNKNOWN;
}

// Writes an 8-bit `value` into pixel x of a plane row, scaled for 10-bit planes.
void putPixel(uint8_t* row, int x, int value, bool tenBit)
{
    if (tenBit)
        reinterpret_cast<uint16_t*>(row)[x] = uint16_t(value << 2);
    else
        row[x] = uint8_t(value);
}

// A diagonal ramp that slides one pixel per frame, with a square crossing it.
void drawPattern(AVFrame* frame, int index)
{
    const int w = frame->width;
    const int h = frame->height;
    const AVPixFmtDescriptor* descriptor = av_pix_fmt_desc_get(AVPixelFormat(frame->format));
    // The depth of the first component decides for every plane.
    const bool tenBit = descriptor->comp[0].depth > 8;
    // The box side is a quarter of the height, at least 4 pixels. It moves 4 pixels per frame and
    // wraps over w − box; for w = 64, h = 48 and frame 20, the box is 12 wide and starts at 80 %
    // 52 = 28.
    const int box = std::max(4, h / 4);
    const int boxX = (index * 4) % std::max(1, w - box);
    for (int y = 0; y < h; ++y) {
        uint8_t* row = frame->data[0] + y * frame->linesize[0];
        for (int x = 0; x < w; ++x) {
            const bool inBox = x >= boxX && x < boxX + box && y >= h / 3 && y < h / 3 + box;
            // Luma inside the box is 235. Elsewhere the diagonal ramp 16 + (x + y + index) % 200
            // spans 16…215 and moves one step per frame.
            putPixel(row, x, inBox ? 235 : 16 + ((x + y + index) % 200), tenBit);
        }
    }
    // Chroma sizes round up, so a 4:2:0 width of 33 gives 17 chroma columns.
    const int chromaH = AV_CEIL_RSHIFT(h, descriptor->log2_chroma_h);
    const int chromaW = AV_CEIL_RSHIFT(w, descriptor->log2_chroma_w);
    for (int plane = 1; plane <= 2; ++plane)
        for (int y = 0; y < chromaH; ++y) {
            uint8_t* row = frame->data[plane] + y * frame->linesize[plane];
            for (int x = 0; x < chromaW; ++x)
                putPixel(row, x, plane == 1 ? 128 + (x % 32) : 128 - (y % 32), tenBit);
        }
}

} // namespace

QString makeVideoFile(const QString& path, const VideoFixtureOptions& options)
{
    // MPEG-TS and M2TS both keep the mpegts muxer; M2TS differs only by the mux option set before
    // the header.
    const char* formatName = "mpegts";
    switch (options.container) {
    case VideoContainer::Mp4:
        formatName = "mp4";
        break;
    case VideoContainer::Mov:
        formatName = "mov";
        break;
    case VideoContainer::Asf:
        formatName = "asf";
        break;
    case VideoContainer::Matroska:
        formatName = "matroska";
        break;
    case VideoContainer::WebM:
        formatName = "webm";
        break;
    case VideoContainer::Avi:
        formatName = "avi";
        break;
    case VideoContainer::MpegTs:
    case VideoContainer::M2ts:
        break;
    }
    OutputPtr format = openOutput(path, formatName);
    const bool globalHeader = format->oformat->flags & AVFMT_GLOBALHEADER;
    // Unlisted codec values fall back to libx264 through videoEncoderName.
    const AVCodec* codec = findEncoder(videoEncoderName(options.codec));
    const bool interlaced = options.fieldOrder == FixtureFieldOrder::TopFirst
        || options.fieldOrder == FixtureFieldOrder::BottomFirst;

    AVDictionary* codecOptions = nullptr;
    if (options.codec == VideoCodec::H264) {
        // Encoder-private options go in the dictionary that openEncoder hands to avcodec_open2.
        // Interlaced H.264 passes its field order to x264 directly.
        av_dict_set(&codecOptions, "preset", "ultrafast", 0);
        if (interlaced)
            av_dict_set(&codecOptions, "x264-params",
                options.fieldOrder == FixtureFieldOrder::TopFirst ? "tff=1" : "bff=1", 0);
    } else if (options.codec == VideoCodec::Vp8) {
        av_dict_set(&codecOptions, "deadline", "realtime", 0);
        av_dict_set(&codecOptions, "cpu-used", "8", 0);
    } else if (options.codec == VideoCodec::Hevc) {
        av_dict_set(&codecOptions, "preset", "ultrafast", 0);
        const std::string parameters = options.hdr10
            ? std::string("log-level=error:hdr10=1:master-display=") + kFixtureMasteringDisplay
                + ":max-cll=1000,400"
            : std::string("log-level=error");
        av_dict_set(&codecOptions, "x265-params", parameters.c_str(), 0);
    }
    // HDR10 settings apply only to HEVC, even when the option is set for another codec.
    const bool hdr10 = options.hdr10 && options.codec == VideoCodec::Hevc;
    CodecPtr video = openEncoder(
        codec,
        [&](AVCodecContext* c) {
            c->width = options.width;
            c->height = options.height;
            // The time base is the inverse of the frame rate, so a frame's pts is simply its
            // index.
            c->time_base = { options.frameRateDenominator, options.frameRateNumerator };
            c->framerate = { options.frameRateNumerator, options.frameRateDenominator };
            c->gop_size = 12;
            // ProRes always gets 10-bit 4:2:2, HDR10 HEVC gets 10-bit 4:2:0, and every other case
            // gets 8-bit 4:2:0.
            c->pix_fmt = options.codec == VideoCodec::ProRes ? AV_PIX_FMT_YUV422P10LE
                : hdr10                                      ? AV_PIX_FMT_YUV420P10LE
                                                             : AV_PIX_FMT_YUV420P;
            if (hdr10) {
                c->color_primaries = AVCOL_PRI_BT2020;
                c->color_trc = AVCOL_TRC_SMPTE2084;
                c->colorspace = AVCOL_SPC_BT2020_NCL;
                c->color_range = AVCOL_RANGE_MPEG;
            }
            c->field_order = toFieldOrder(options.fieldOrder);
            if (interlaced)
                c->flags |= AV_CODEC_FLAG_INTERLACED_DCT | AV_CODEC_FLAG_INTERLACED_ME;
            if (options.codec == VideoCodec::H264)
                c->max_b_frames = options.bFrames;
            if (options.codec == VideoCodec::Mpeg4 || options.codec == VideoCodec::Vp8)
                c->bit_rate = 400000;
            if (globalHeader)
                c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        },
        codecOptions);
    AVStream* videoStream = addStream(format.get(), video.get());
    videoStream->avg_frame_rate = video->framerate;
    videoStream->codecpar->field_order = toFieldOrder(options.fieldOrder);
    // A codec tag is set only when it has exactly four characters, packed by MKTAG.
    if (!options.codecTag.empty() && options.codecTag.size() == 4)
        videoStream->codecpar->codec_tag = MKTAG(
            options.codecTag[0], options.codecTag[1], options.codecTag[2], options.codecTag[3]);
    if (options.rotationDegrees) {
        auto* matrix = reinterpret_cast<int32_t*>(
            av_stream_new_side_data(videoStream, AV_PKT_DATA_DISPLAYMATRIX, 9 * sizeof(int32_t)));
        if (!matrix)
            fail("display matrix");
        // Rotation goes into the stream's display-matrix side data; the stream is not re-encoded
        // for it.
        av_display_rotation_set(matrix, *options.rotationDegrees); // clockwise
    }

    CodecPtr audio;
    AVStream* audioStream = nullptr;
    if (options.withAudio) {
        // What each container's files usually carry.
        const bool pcm = options.container == VideoContainer::Avi || options.pcmAudio;
        // Float audio wins over everything, then WebM's Opus, then 16-bit PCM for AVI or when PCM
        // is asked for, and AAC otherwise.
        const char* audioEncoder = options.floatAudio   ? "pcm_f32le"
            : options.container == VideoContainer::WebM ? "libopus"
            : pcm                                       ? "pcm_s16le"
                                                        : "aac";
        audio = openEncoder(findEncoder(audioEncoder), [&](AVCodecContext* c) {
            c->sample_rate = options.audioSampleRate;
            av_channel_layout_default(&c->ch_layout, options.audioChannels);
            // WebM and float audio use packed float, PCM uses packed 16-bit, and AAC uses planar
            // float.
            c->sample_fmt = options.container == VideoContainer::WebM || options.floatAudio
                ? AV_SAMPLE_FMT_FLT
                : pcm ? AV_SAMPLE_FMT_S16
                      : AV_SAMPLE_FMT_FLTP;
            c->bit_rate = 96000;
            c->time_base = { 1, options.audioSampleRate };
            if (globalHeader)
                c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        });
        audioStream = addStream(format.get(), audio.get());
    }
    setTags(&format->metadata, options.tags);
    AVDictionary* muxOptions = nullptr;
    if (options.container == VideoContainer::Mp4 || options.container == VideoContainer::Mov) {
        std::string flags;
        // use_metadata_tags lets the MP4/MOV muxer write tags outside its fixed set. Each flag is
        // appended with a leading '+' so both can be combined.
        if (!options.tags.empty())
            flags += "+use_metadata_tags";
        if (options.fastStart)
            flags += "+faststart";
        if (!flags.empty())
            av_dict_set(&muxOptions, "movflags", flags.c_str(), 0);
    }
    if (options.container == VideoContainer::M2ts)
        av_dict_set(&muxOptions, "mpegts_m2ts_mode", "1", 0);
    const int headerResult = avformat_write_header(format.get(), &muxOptions);
    av_dict_free(&muxOptions);
    check(headerResult, "write header");

    // The offset is computed after the header is written because the muxer may have changed the
    // stream's time base. startSeconds is converted through AV_TIME_BASE microseconds.
    const int64_t videoOffset = av_rescale_q(
        std::llround(options.startSeconds * AV_TIME_BASE), AV_TIME_BASE_Q, videoStream->time_base);
    // The frame count is rounded: 2 s at 30000/1001 is 59.94, which rounds to 60 frames.
    const int frameCount = int(std::llround(
        options.durationSeconds * options.frameRateNumerator / options.frameRateDenominator));
    FramePtr frame(av_frame_alloc());
    for (int i = 0; i < frameCount; ++i) {
        av_frame_unref(frame.get());
        frame->format = video->pix_fmt;
        frame->width = options.width;
        frame->height = options.height;
        check(av_frame_get_buffer(frame.get(), 0), "video frame buffer");
        drawPattern(frame.get(), i);
        frame->pts = i;
        if (interlaced) {
            // Interlaced frames carry their field order on each frame as well as on the encoder
            // and stream.
            frame->interlaced_frame = 1;
            frame->top_field_first = options.fieldOrder == FixtureFieldOrder::TopFirst;
        }
        encodeAndWrite(format.get(), video.get(), videoStream, frame.get(), videoOffset);
    }
    // Video is encoded and drained in full before any audio is encoded.
    encodeAndWrite(format.get(), video.get(), videoStream, nullptr, videoOffset);

    if (audio) {
        // Audio reuses writeSignal at a fixed 0.25 amplitude; fields not set here keep
        // AudioFixtureOptions' defaults.
        AudioFixtureOptions tone;
        tone.durationSeconds = options.audioDurationSeconds.value_or(options.durationSeconds);
        tone.amplitude = 0.25;
        tone.spike = options.audioSpike;
        const int64_t audioOffset = av_rescale_q(std::llround(options.startSeconds * AV_TIME_BASE),
            AV_TIME_BASE_Q, audioStream->time_base);
        writeSignal(format.get(), audio.get(), audioStream, tone, audioOffset);
    }
    check(av_write_trailer(format.get()), "write trailer");
    return path;
}

QString makeUnknownCodecWav(const QString& path)
{
    QByteArray bytes;
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            bytes.append(char((v >> (8 * i)) & 0xff));
    };
    auto u16 = [&](uint16_t v) {
        bytes.append(char(v & 0xff));
        bytes.append(char(v >> 8));
    };
    // One second of 8-bit mono at 48 kHz is 48000 bytes.
    const uint32_t dataSize = 48000;
    bytes.append("RIFF");
    // The RIFF size covers "WAVE" (4), the fmt chunk (8 + 16) and the data header (8) plus the
    // data, so 48036 here.
    u32(4 + 8 + 16 + 8 + dataSize);
    bytes.append("WAVEfmt ");
    u32(16);
    u16(0x7777); // no such codec
    u16(1); // channels
    u32(48000); // sample rate
    u32(48000); // byte rate
    u16(1); // block align
    u16(8); // bits per sample
    bytes.append("data");
    u32(dataSize);
    // The payload is a constant 0x55 filler.
    bytes.append(QByteArray(int(dataSize), char(0x55)));
    return writeTextFile(path, bytes);
}

void truncateFile(const QString& path, int64_t keepBytes)
{
    QFile file(path);
    // QFile::resize cuts the file or, when keepBytes is larger, extends it.
    if (!file.resize(keepBytes))
        fail("cannot truncate " + path.toStdString());
}

void truncateFileToFraction(const QString& path, double fraction)
{
    // The byte count is truncated toward zero, so a 1001-byte file at 0.5 keeps 500 bytes.
    truncateFile(path, int64_t(double(QFile(path).size()) * fraction));
}

void leaveDataSizeOpen(const QString& path, uint64_t dataSize, std::optional<uint64_t> outerSize)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        fail("cannot open " + path.toStdString());
    QByteArray bytes = file.readAll();
    const bool wav = bytes.startsWith("RIFF");
    const bool caf = bytes.startsWith("caff");
    // WAV uses 4-byte little-endian sizes and AIFF 4-byte big-endian ones. CAF uses 8-byte
    // big-endian sizes, which is the width put() writes.
    const int sizeBytes = caf ? 8 : 4;
    auto put = [&](qsizetype at, uint64_t value) {
        for (int i = 0; i < sizeBytes; ++i) {
            const int shift = 8 * (wav ? i : sizeBytes - 1 - i);
            bytes[at + i] = char((value >> shift) & 0xff);
        }
    };
    // The search starts past the 8-byte outer header. AIFF files (FORM) hold samples in SSND; WAV
    // and CAF use data. The size field follows the 4-byte identifier.
    const qsizetype data = bytes.indexOf(bytes.startsWith("FORM") ? "SSND" : "data", 8);
    if (data < 0)
        fail("no sample data chunk in " + path.toStdString());
    put(data + 4, dataSize);
    // Only RIFF and FORM carry an outer size at offset 4; a CAF header has none, so outerSize is
    // ignored there.
    if (outerSize && !caf)
        put(4, *outerSize);
    // The whole patched buffer is written back from the start, so the file length is unchanged.
    if (!file.seek(0) || file.write(bytes) != bytes.size())
        fail("cannot write " + path.toStdString());
}

// Cuts the file just after the 8-byte header of the WAV data chunk or the MP4/MOV mdat box, so the
// header survives but the samples do not.
void truncateBeforeMediaData(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        fail("cannot open " + path.toStdString());
    const QByteArray bytes = file.readAll();
    file.close();
    auto number = [&](int64_t at, int count, bool bigEndian) {
        uint64_t value = 0;
        for (int i = 0; i < count; ++i)
            value = (value << 8) | uint8_t(bytes[int(bigEndian ? at + i : at + count - 1 - i)]);
        return int64_t(value);
    };
    // RIFF chunks (WAV) after their 12-byte header, or MOV/MP4 boxes from the start.
    const bool riff = bytes.startsWith("RIFF");
    int64_t at = riff ? 12 : 0;
    while (at + 8 <= bytes.size()) {
        const QByteArray id = bytes.mid(int(riff ? at : at + 4), 4);
        // RIFF chunks start with the identifier followed by a little-endian size. Boxes start with
        // a big-endian size followed by the type.
        const int64_t size = riff ? number(at + 4, 4, false) : number(at, 4, true);
        if (id == (riff ? "data" : "mdat")) {
            truncateFile(path, at + 8);
            return;
        }
        // A box size below 8, including 0 (to end of file) and 1 (64-bit size), ends the walk, and
        // the function then fails.
        if (size < 8 && !riff)
            break;
        // RIFF chunks are padded to even length, so a 16-byte fmt chunk at 12 is followed by the
        // next chunk at 12 + 8 + 16 = 36, and an odd size adds one byte.
        at += riff ? 8 + size + (size & 1) : size;
    }
    fail("no media data in " + path.toStdString());
}

QString writeRandomBytes(const QString& path, int64_t size, uint32_t seed)
{
    QByteArray bytes(int(size), Qt::Uninitialized);
    uint32_t state = seed;
    // Uses the same LCG as the signal noise and keeps the top byte of each step, so a given seed
    // always yields the same bytes.
    for (char& byte : bytes) {
        state = state * 1664525u + 1013904223u;
        byte = char(state >> 24);
    }
    return writeTextFile(path, bytes);
}

QString writeTextFile(const QString& path, const QByteArray& text)
{
    QFile file(path);
    // Truncate discards any earlier content; a short write counts as failure as well.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text) != text.size())
        fail("cannot write " + path.toStdString());
    return path;
}

namespace
{

uint64_t readBig(const QByteArray& bytes, int64_t at, int count)
{
    uint64_t value = 0;
    // Reads count bytes as one big-endian number.
    for (int i = 0; i < count; ++i)
        value = (value << 8) | uint8_t(bytes[int(at + i)]);
    return value;
}

// Calls `visit(type, payloadStart, end)` for each box in [begin, end).
template <typename Visit>
void forEachBox(const QByteArray& bytes, int64_t begin, int64_t end, Visit visit)
{
    int64_t at = begin;
    while (at + 8 <= end) {
        uint64_t size = readBig(bytes, at, 4);
        const QByteArray type = bytes.mid(int(at + 4), 4);
        int64_t header = 8;
        // Size 1 means a 64-bit size follows the type, making the header 16 bytes. Size 0 means
        // the box runs to `end`.
        if (size == 1 && at + 16 <= end) {
            size = readBig(bytes, at + 8, 8);
            header = 16;
        } else if (size == 0) {
            size = uint64_t(end - at);
        }
        // A box smaller than its own header, or one that runs past `end`, stops the walk silently.
        // A 24-byte box at 0 gives visit(type, 8, 24), and the walk continues at 24.
        if (size < uint64_t(header) || at + int64_t(size) > end)
            return;
        visit(type, at + header, at + int64_t(size));
        at += int64_t(size);
    }
}

} // namespace

// Walks moov → trak → tkhd. The track number counts trak boxes from 0 in file order, and one byte
// of that track's header flags is rewritten in place.
void setQuickTimeTrackEnabled(const QString& path, int trackNumber, bool enabled)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        fail("cannot open " + path.toStdString());
    QByteArray bytes = file.readAll();
    int seen = 0;
    int64_t flagsAt = -1;
    forEachBox(bytes, 0, bytes.size(), [&](const QByteArray& type, int64_t begin, int64_t end) {
        if (type != "moov")
            return;
        forEachBox(bytes, begin, end, [&](const QByteArray& trakType, int64_t b, int64_t e) {
            if (trakType != "trak")
                return;
            // seen counts every trak visited, so only the trackNumber-th one, counting from 0, is
            // searched.
            if (seen++ != trackNumber)
                return;
            forEachBox(bytes, b, e, [&](const QByteArray& tkhdType, int64_t tb, int64_t) {
                if (tkhdType == "tkhd")
                    flagsAt = tb + 3; // version (1 byte), flags (3 bytes); "enabled" is bit 0
            });
        });
    });
    if (flagsAt < 0)
        fail("no track header for track " + std::to_string(trackNumber));
    char flags = bytes[int(flagsAt)];
    // Only bit 0 changes; the other flag bits are kept as they were.
    flags = enabled ? char(flags | 0x01) : char(flags & ~0x01);
    if (!file.seek(flagsAt) || file.write(&flags, 1) != 1)
        fail("cannot patch " + path.toStdString());
}

} // namespace testsupport
