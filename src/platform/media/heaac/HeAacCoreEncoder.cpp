/*
 * Codes the half-rate AAC-LC core with FFmpeg's native AAC encoder and libswresample. create opens
 * the encoder at outputRate/2 with float planar input, plus a resampler from the full rate down to
 * that rate. push resamples into pending_, and encodeBufferedFrames sends each complete
 * 1024-sample block through sendFrame. receivePackets then moves every finished packet into
 * packets_, which takePacket hands out oldest first. finish drains the resampler, pads or trims to
 * the requested frame count and sends the encoder's end of stream, so it comes last. FFmpeg
 * failures after create throw MediaException through fail.
 */
#include "platform/media/heaac/HeAacCoreEncoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libswresample/swresample.h>
}

#include <algorithm>

namespace platform::media::heaac
{

namespace
{

// Core frame size: create rejects an encoder whose frame_size differs, and all buffering and pts
// arithmetic counts in these blocks.
constexpr int kCoreFrame = 1024;

QString ffmpegMessage(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return QString::fromUtf8(text);
}

[[noreturn]] void fail(const QString& what, int code)
{
    // The text reads as the caller's description, then ": ", then FFmpeg's message for the code.
    throw MediaException(MediaError { kMediaErrorDomain, MediaErrorCode::unknown,
        what + QStringLiteral(": ") + ffmpegMessage(code), std::nullopt });
}

} // namespace

// Owns the four FFmpeg objects. FFmpeg's free functions take a pointer to the pointer and accept
// null, so an object that was only partly set up by a failed create is still released.
struct CoreEncoder::Ffmpeg {
    AVCodecContext* codec = nullptr;
    SwrContext* resampler = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;

    ~Ffmpeg()
    {
        avcodec_free_context(&codec);
        swr_free(&resampler);
        av_frame_free(&frame);
        av_packet_free(&packet);
    }
};

std::unique_ptr<CoreEncoder> CoreEncoder::create(const Settings& settings, MediaError* error)
{
    // Writes to error only when the caller passed one; every failure path returns null right
    // after.
    auto setError = [&](int code, const QString& text) {
        if (error)
            *error = MediaError { kMediaErrorDomain, code, text, std::nullopt };
    };
    const AVCodec* codec = avcodec_find_encoder_by_name("aac");
    if (!codec) {
        setError(
            MediaErrorCode::encoderNotFound, QStringLiteral("The AAC encoder is not available"));
        return nullptr;
    }
    // new is used directly because the constructor is private.
    std::unique_ptr<CoreEncoder> core(new CoreEncoder);
    core->ff_ = std::make_unique<Ffmpeg>();
    core->channels_ = settings.channels;
    // One empty buffer per core channel; encodeBufferedFrames uses the first buffer's length for
    // all of them.
    core->pending_.assign(static_cast<size_t>(settings.channels), {});
    Ffmpeg& ff = *core->ff_;

    // Integer half of the output rate, so 44100 gives 22050; the codec rate, time base and
    // resampler target all use this value.
    const int coreRate = settings.outputRate / 2;
    ff.codec = avcodec_alloc_context3(codec);
    ff.frame = av_frame_alloc();
    ff.packet = av_packet_alloc();
    // Objects allocated before a failure are freed through ff_ when core is destroyed on return.
    if (!ff.codec || !ff.frame || !ff.packet) {
        setError(MediaErrorCode::unknown, QStringLiteral("Out of memory"));
        return nullptr;
    }
    ff.codec->sample_rate = coreRate;
    ff.codec->sample_fmt = AV_SAMPLE_FMT_FLTP;
    // The default layout for the channel count, reused on both sides of the resampler so that it
    // changes only the rate.
    av_channel_layout_default(&ff.codec->ch_layout, settings.channels);
    ff.codec->bit_rate = settings.bitRate;
    ff.codec->cutoff = settings.cutoffHz;
    ff.codec->profile = FF_PROFILE_AAC_LOW;
    ff.codec->time_base = AVRational { 1, coreRate };
    int result = avcodec_open2(ff.codec, codec, nullptr);
    // The frame-size check protects the 1024-sample block arithmetic in sendFrame and finish.
    if (result < 0 || ff.codec->frame_size != kCoreFrame) {
        setError(MediaErrorCode::unknown,
            QStringLiteral("The AAC encoder rejected the HE-AAC core settings: ")
                + ffmpegMessage(result));
        return nullptr;
    }

    result = swr_alloc_set_opts2(&ff.resampler, &ff.codec->ch_layout, AV_SAMPLE_FMT_FLTP, coreRate,
        &ff.codec->ch_layout, AV_SAMPLE_FMT_FLTP, settings.outputRate, 0, nullptr);
    if (result < 0 || swr_init(ff.resampler) < 0) {
        setError(MediaErrorCode::unknown,
            QStringLiteral("Cannot set up the HE-AAC core resampler: ") + ffmpegMessage(result));
        return nullptr;
    }
    return core;
}

CoreEncoder::~CoreEncoder() = default;

// The header describes this as the delay in core samples; HeAacEncoder doubles it to get output
// samples.
int CoreEncoder::coreDelay() const
{
    return ff_->codec->initial_padding;
}

int64_t CoreEncoder::bitRate() const
{
    return ff_->codec->bit_rate;
}

void CoreEncoder::push(const float* const* planar, int frames)
{
    if (frames <= 0)
        return;
    // Upper bound on the output for this many input frames, counting what the resampler still
    // buffers.
    const int capacity = swr_get_out_samples(ff_->resampler, frames);
    std::vector<std::vector<float>> out(
        static_cast<size_t>(channels_), std::vector<float>(static_cast<size_t>(capacity)));
    std::vector<uint8_t*> outPointers;
    for (auto& channel : out)
        outPointers.push_back(reinterpret_cast<uint8_t*>(channel.data()));
    std::vector<const uint8_t*> inPointers;
    // planar must hold a pointer for each of the channels_ core channels.
    for (int c = 0; c < channels_; ++c)
        inPointers.push_back(reinterpret_cast<const uint8_t*>(planar[c]));
    const int produced
        = swr_convert(ff_->resampler, outPointers.data(), capacity, inPointers.data(), frames);
    if (produced < 0)
        fail(QStringLiteral("Resampling for the HE-AAC core failed"), produced);
    // Only produced samples are kept, which can be fewer than capacity.
    for (int c = 0; c < channels_; ++c) {
        auto& pending = pending_[static_cast<size_t>(c)];
        pending.insert(pending.end(), out[static_cast<size_t>(c)].begin(),
            out[static_cast<size_t>(c)].begin() + produced);
    }
    // Codes every complete block now; a remainder under 1024 samples waits in pending_ for the
    // next call.
    encodeBufferedFrames();
}

void CoreEncoder::finish(int64_t totalCoreFrames)
{
    // Drain the resampler.
    const int capacity = std::max(swr_get_out_samples(ff_->resampler, 0), 1);
    std::vector<std::vector<float>> out(
        static_cast<size_t>(channels_), std::vector<float>(static_cast<size_t>(capacity)));
    std::vector<uint8_t*> outPointers;
    for (auto& channel : out)
        outPointers.push_back(reinterpret_cast<uint8_t*>(channel.data()));
    // A null input with a count of 0 makes swr_convert emit the samples it still holds.
    const int produced = swr_convert(ff_->resampler, outPointers.data(), capacity, nullptr, 0);
    if (produced < 0)
        fail(QStringLiteral("Resampling for the HE-AAC core failed"), produced);
    for (int c = 0; c < channels_; ++c) {
        auto& pending = pending_[static_cast<size_t>(c)];
        pending.insert(pending.end(), out[static_cast<size_t>(c)].begin(),
            out[static_cast<size_t>(c)].begin() + produced);
    }

    // Exactly `totalCoreFrames` frames reach the encoder: pad with silence or
    // drop what lies beyond.
    const int64_t wanted = std::max<int64_t>(totalCoreFrames - framesSent_, 0) * kCoreFrame;
    for (auto& pending : pending_)
        pending.resize(static_cast<size_t>(wanted), 0.0f);
    encodeBufferedFrames();

    // A null frame starts the encoder's flush; AVERROR_EOF is tolerated here.
    const int result = avcodec_send_frame(ff_->codec, nullptr);
    if (result < 0 && result != AVERROR_EOF)
        fail(QStringLiteral("Flushing the AAC encoder failed"), result);
    // Collects the remaining packets until the encoder reports EOF.
    receivePackets();
}

std::optional<std::vector<uint8_t>> CoreEncoder::takePacket()
{
    if (packets_.empty())
        return std::nullopt;
    std::vector<uint8_t> packet = std::move(packets_.front());
    packets_.pop_front();
    return packet;
}

void CoreEncoder::encodeBufferedFrames()
{
    // Every channel holds the same count, so the first channel's size stands for all of them.
    const size_t available = pending_.front().size();
    size_t offset = 0;
    // With 2500 samples pending, blocks go out at offsets 0 and 1024, and 452 samples stay behind.
    while (available - offset >= static_cast<size_t>(kCoreFrame)) {
        sendFrame(pending_, static_cast<int>(offset));
        offset += kCoreFrame;
    }
    // Consumed samples are erased once after the loop instead of once per block.
    for (auto& pending : pending_)
        pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(offset));
}

void CoreEncoder::sendFrame(const std::vector<std::vector<float>>& planar, int offset)
{
    AVFrame* frame = ff_->frame;
    // The fields are set on every call because av_frame_unref below resets the frame and releases
    // its buffer.
    frame->nb_samples = kCoreFrame;
    frame->format = AV_SAMPLE_FMT_FLTP;
    frame->sample_rate = ff_->codec->sample_rate;
    av_channel_layout_copy(&frame->ch_layout, &ff_->codec->ch_layout);
    int result = av_frame_get_buffer(frame, 0);
    if (result < 0)
        fail(QStringLiteral("Cannot allocate an audio frame"), result);
    for (int c = 0; c < channels_; ++c) {
        std::copy_n(planar[static_cast<size_t>(c)].begin() + offset, kCoreFrame,
            reinterpret_cast<float*>(frame->data[c]));
    }
    // pts counts core samples from zero, matching the 1/coreRate time base.
    frame->pts = framesSent_ * kCoreFrame;
    result = avcodec_send_frame(ff_->codec, frame);
    // The frame is unreferenced whether or not sending succeeded, so the reused frame is empty
    // before any throw.
    av_frame_unref(frame);
    if (result < 0)
        fail(QStringLiteral("The AAC encoder refused a frame"), result);
    ++framesSent_;
    // Draining after each frame keeps packets_ in coding order.
    receivePackets();
}

void CoreEncoder::receivePackets()
{
    for (;;) {
        const int result = avcodec_receive_packet(ff_->codec, ff_->packet);
        // EAGAIN means the encoder needs more input, and EOF means a flush has finished; both end
        // the loop normally.
        if (result == AVERROR(EAGAIN) || result == AVERROR_EOF)
            return;
        if (result < 0)
            fail(QStringLiteral("The AAC encoder failed"), result);
        // The bytes are copied before unreferencing, because the packet object is reused.
        packets_.emplace_back(ff_->packet->data, ff_->packet->data + ff_->packet->size);
        av_packet_unref(ff_->packet);
    }
}

} // namespace platform::media::heaac
