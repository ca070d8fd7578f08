/*
 * Wraps a libavcodec audio encoder. The constructor opens the encoder with the settings' rate and
 * channel layout, then builds a FIFO for float samples and a converter that changes only the
 * sample format. encode() appends interleaved float frames to the FIFO, and while a whole frame is
 * buffered, encodeFrame() reads it out, converts it into an AVFrame whose pts is a running sample
 * count, and hands it to sendAndDrain(), which passes each packet the encoder yields to the sink.
 * finish() comes last: it pads or sends what remains, then flushes the encoder with a null frame.
 */
#include "platform/media/FFmpegAudioEncoder.h"

#include "platform/media/EncoderChannelLayout.h"
#include "platform/media/WriterErrors.h"

extern "C" {
#include <libavutil/channel_layout.h>
}

#include <algorithm>

namespace platform::media
{

namespace
{

// Frame size used when the encoder takes frames of any size or reports none: encode() then hands
// over 4096-frame chunks, and finish() sends whatever is left unpadded.
constexpr int kVariableChunkFrames = 4096;

int check(int averror, const char* what)
{
    return WriterErrors::check(averror, what, QString());
}

QString channelsProblem(const AudioOutputSettings& settings)
{
    return QStringLiteral("%1 cannot be written with %2 channels")
        .arg(displayName(settings.codec))
        .arg(settings.channels);
}

} // namespace

FFmpegAudioEncoder::FFmpegAudioEncoder(
    const Config& config, const AudioOutputSettings& settings, bool globalHeader)
{
    const AVCodec* codec = avcodec_find_encoder_by_name(config.encoderName);
    if (!codec)
        throw MediaException(WriterErrors::make(MediaErrorCode::encoderNotFound,
            QStringLiteral("The %1 encoder (%2) is not available")
                .arg(displayName(settings.codec), QString::fromUtf8(config.encoderName))));

    context_.reset(avcodec_alloc_context3(codec));
    if (!context_)
        check(AVERROR(ENOMEM), "Creating the audio encoder");
    context_->sample_fmt = config.sampleFormat;
    context_->sample_rate = settings.sampleRate;
    // A time base of one sample makes every pts a sample count, which is why nextPts_ advances by
    // each frame's frameCount.
    context_->time_base = AVRational { 1, settings.sampleRate };
    // A nullopt here means the codec has no layout for that many channels, the same test
    // settingsProblem() makes beforehand.
    const std::optional<AVChannelLayout> layout
        = encoderChannelLayout(*codec, requestedChannelLayout(settings));
    if (!layout)
        throw MediaException(
            WriterErrors::make(MediaErrorCode::unknown, channelsProblem(settings)));
    context_->ch_layout = *layout;
    context_->bits_per_raw_sample = config.bitsPerRawSample;
    context_->profile = config.profile;
    context_->bit_rate = config.bitRate;
    // The flag is read by avcodec_open2, so it must be set before the open below.
    if (globalHeader)
        context_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    check(avcodec_open2(context_.get(), codec, nullptr), "Opening the audio encoder");

    // frame_size is known only after avcodec_open2. For example, AAC reports 1024, so every frame
    // but a short last one holds exactly 1024 samples; an encoder with the variable-size
    // capability, or one reporting 0, gets 4096-frame chunks.
    const bool variable = (codec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE) != 0
        || context_->frame_size <= 0;
    fixedFrameSize_ = !variable;
    frameSize_ = variable ? kVariableChunkFrames : context_->frame_size;

    // The FIFO holds interleaved float samples as they were handed in, whatever the encoder's own
    // format. Its initial room is one frame, and av_audio_fifo_write grows it as needed.
    fifo_.reset(av_audio_fifo_alloc(AV_SAMPLE_FMT_FLT, channels(), frameSize_));
    if (!fifo_)
        check(AVERROR(ENOMEM), "Creating the audio FIFO");

    SwrContext* converter = nullptr;
    // Layout and rate are the same on both sides, so the converter only turns interleaved float
    // into the encoder's sample format, possibly planar, without resampling or remixing.
    check(swr_alloc_set_opts2(&converter, &context_->ch_layout, context_->sample_fmt,
              context_->sample_rate, &context_->ch_layout, AV_SAMPLE_FMT_FLT, context_->sample_rate,
              0, nullptr),
        "Creating the sample format converter");
    formatConverter_.reset(converter);
    check(swr_init(formatConverter_.get()), "Opening the sample format converter");
}

FFmpegAudioEncoder::~FFmpegAudioEncoder() = default;

std::optional<QString> FFmpegAudioEncoder::settingsProblem(
    const Config& config, const AudioOutputSettings& settings)
{
    const AVCodec* codec = avcodec_find_encoder_by_name(config.encoderName);
    // A missing encoder or a channel count below 1 is left to the constructor to report.
    if (!codec || settings.channels < 1)
        return std::nullopt;
    if (!encoderChannelLayout(*codec, requestedChannelLayout(settings)))
        return channelsProblem(settings);
    return std::nullopt;
}

void FFmpegAudioEncoder::copyParameters(AVCodecParameters* parameters) const
{
    check(
        avcodec_parameters_from_context(parameters, context_.get()), "Describing the audio stream");
}

void FFmpegAudioEncoder::encode(const float* interleaved, int frameCount, const PacketSink& sink)
{
    if (frameCount <= 0)
        return;
    // Interleaved float is a single plane, so one pointer serves as the plane array; the FIFO only
    // reads from it.
    void* planes[] = { const_cast<float*>(interleaved) };
    if (av_audio_fifo_write(fifo_.get(), planes, frameCount) < frameCount)
        check(AVERROR(ENOMEM), "Buffering audio samples");
    // Only whole frames leave here, and a remainder waits for the next call or for finish(). With
    // frameSize_ 1024 and 2500 frames written, two frames are encoded and 452 stay buffered.
    while (av_audio_fifo_size(fifo_.get()) >= frameSize_)
        encodeFrame(frameSize_, sink);
}

void FFmpegAudioEncoder::finish(const PacketSink& sink)
{
    int remaining = av_audio_fifo_size(fifo_.get());
    if (remaining > 0) {
        const bool shortLastFrame
            = (context_->codec->capabilities & AV_CODEC_CAP_SMALL_LAST_FRAME) != 0;
        // Padding applies only to a fixed-size encoder without the small-last-frame capability;
        // any other encoder gets the remainder as a short frame.
        if (fixedFrameSize_ && !shortLastFrame && remaining < frameSize_) {
            // The encoder only takes whole frames: complete the last with silence.
            const std::vector<float> silence(
                static_cast<size_t>(frameSize_ - remaining) * static_cast<size_t>(channels()));
            void* planes[] = { const_cast<float*>(silence.data()) };
            if (av_audio_fifo_write(fifo_.get(), planes, frameSize_ - remaining)
                < frameSize_ - remaining)
                check(AVERROR(ENOMEM), "Buffering audio samples");
            // After padding, the FIFO holds exactly one frame: 452 left of 1024 gains 572 silent
            // frames.
            remaining = frameSize_;
        }
        encodeFrame(remaining, sink);
    }
    // The null frame puts the encoder into draining so that held-back packets come out; libavcodec
    // accepts no further frames after it.
    sendAndDrain(nullptr, sink);
}

void FFmpegAudioEncoder::encodeFrame(int frameCount, const PacketSink& sink)
{
    // chunk_ is reused across frames, so its storage is allocated again only when a larger frame
    // arrives.
    chunk_.resize(static_cast<size_t>(frameCount) * static_cast<size_t>(channels()));
    void* planes[] = { chunk_.data() };
    if (av_audio_fifo_read(fifo_.get(), planes, frameCount) < frameCount)
        check(AVERROR_BUG, "Reading buffered audio samples");

    FramePtr frame(av_frame_alloc());
    if (!frame)
        check(AVERROR(ENOMEM), "Allocating an audio frame");
    frame->nb_samples = frameCount;
    frame->format = context_->sample_fmt;
    frame->sample_rate = context_->sample_rate;
    check(av_channel_layout_copy(&frame->ch_layout, &context_->ch_layout),
        "Setting the frame's channel layout");
    check(av_frame_get_buffer(frame.get(), 0), "Allocating an audio frame");

    const auto* input = reinterpret_cast<const uint8_t*>(chunk_.data());
    // Input and output counts match because both rates are equal; any other count from the
    // converter is treated as an internal error.
    const int converted = check(
        swr_convert(formatConverter_.get(), frame->extended_data, frameCount, &input, frameCount),
        "Converting the sample format");
    if (converted != frameCount)
        check(AVERROR_BUG, "Converting the sample format");

    // The pts starts at 0 and counts samples, so the second 1024-frame AAC frame gets pts 1024.
    frame->pts = nextPts_;
    nextPts_ += frameCount;
    sendAndDrain(frame.get(), sink);
}

void FFmpegAudioEncoder::sendAndDrain(const AVFrame* frame, const PacketSink& sink)
{
    // One send may yield no packet or several. Receiving until EAGAIN (more input needed) or EOF
    // (fully drained after the null frame) hands every ready packet on.
    check(avcodec_send_frame(context_.get(), frame), "Encoding audio");
    for (;;) {
        // Each iteration needs a fresh packet because the sink takes ownership of the previous
        // one.
        PacketPtr packet(av_packet_alloc());
        if (!packet)
            check(AVERROR(ENOMEM), "Allocating an audio packet");
        const int result = avcodec_receive_packet(context_.get(), packet.get());
        if (result == AVERROR(EAGAIN) || result == AVERROR_EOF)
            return;
        check(result, "Encoding audio");
        sink(std::move(packet));
    }
}

} // namespace platform::media
