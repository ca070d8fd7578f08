/*
 * Decodes one audio stream with libavcodec and resamples each frame with swresample into
 * SampleBuffers stamped in output samples. open chooses the output layout and rate and turns the
 * container's declared end and the reader's time range into output samples. next pulls packets,
 * receives frames and hands each frame to convert. convert places the frame on the running
 * position, takes at most maxBufferBytes from the resampler, trims to the declared end, drops what
 * lies before the range start and stamps the buffer. When a frame yields more than one buffer's
 * worth, resamplerHoldsMore_ makes next empty the resampler before it decodes again.
 */
#include "platform/media/AudioTrackDecoder.h"

extern "C" {
#include <libavutil/opt.h>
}

#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

namespace platform::media
{

namespace
{

// Frames whose timestamp differs from the running sample count by more than
// 1/100 s start a new position: a dropout or an undecodable packet leaves a
// gap the writer fills with silence, a repeat an overlap it trims. Smaller
// differences are timestamp rounding and keep the count.
constexpr int64_t placementSlack = 100;

// Mono plays at its own level on the front left and right (or on every
// channel of a layout without them); the default mix puts it 3 dB down.
int setMonoSpreadMatrix(SwrContext* resampler, const AVChannelLayout& output)
{
    // An index of -1 means the layout has no such channel.
    const int left = av_channel_layout_index_from_channel(&output, AV_CHAN_FRONT_LEFT);
    const int right = av_channel_layout_index_from_channel(&output, AV_CHAN_FRONT_RIGHT);
    std::vector<double> matrix(size_t(output.nb_channels), 0.0);
    // Mono into 5.1 gets gain 1 on front left and right and 0 on the rest; into a layout with
    // neither front channel, every channel gets 1.
    for (int c = 0; c < output.nb_channels; ++c)
        matrix[size_t(c)] = (left < 0 && right < 0) || c == left || c == right ? 1.0 : 0.0;
    // With a single input channel the stride is 1, so entry c is the gain into output channel c.
    return swr_set_matrix(resampler, matrix.data(), 1);
}

} // namespace

AudioTrackDecoder::AudioTrackDecoder(int streamIndex, AudioReadSettings settings)
    : streamIndex_(streamIndex)
    , settings_(settings)
{
}

// Both layouts start zeroed, so releasing them is fine even when open never ran.
AudioTrackDecoder::~AudioTrackDecoder()
{
    av_channel_layout_uninit(&outputLayout_);
    av_channel_layout_uninit(&inputLayout_);
}

std::optional<MediaError> AudioTrackDecoder::open(ReaderSession& session)
{
    const AVStream* stream = session.context()->streams[streamIndex_];
    std::optional<MediaError> error;
    // openStreamDecoder fills `error` when it returns no decoder.
    codec_ = openStreamDecoder(session, stream, 1, error);
    if (!codec_)
        return error;
    frame_.reset(av_frame_alloc());
    if (!frame_)
        return session.errorFor(MediaErrorCode::unknown, QStringLiteral("Out of memory."));

    const AVCodecParameters* parameters = stream->codecpar;
    const int channels
        = settings_.channelCount > 0 ? settings_.channelCount : parameters->ch_layout.nb_channels;
    // A requested mask is used when its bit count equals the channel count. Otherwise, when no
    // count was asked for, the stream's own native-order layout is used; failing both, the default
    // layout for the count. Asking 2 channels of a 5.1 source therefore gives default stereo.
    if (settings_.channelLayoutMask != 0 && av_popcount64(settings_.channelLayoutMask) == channels)
        av_channel_layout_from_mask(&outputLayout_, settings_.channelLayoutMask);
    else if (settings_.channelCount == 0 && parameters->ch_layout.order == AV_CHANNEL_ORDER_NATIVE)
        av_channel_layout_copy(&outputLayout_, &parameters->ch_layout);
    else
        av_channel_layout_default(&outputLayout_, channels);

    format_.sampleRate = settings_.sampleRate > 0 ? settings_.sampleRate : parameters->sample_rate;
    format_.channels = outputLayout_.nb_channels;
    format_.sampleFormat = settings_.sampleFormat;
    // Only a native-order layout can be given as a mask; any other order is reported as 0.
    format_.channelLayoutMask
        = outputLayout_.order == AV_CHANNEL_ORDER_NATIVE ? outputLayout_.u.mask : 0;
    // MOV/MP4 declare how long the sound lasts; an encoder's padding after
    // that end is not part of it.
    const QByteArray container(session.context()->iformat->name);
    if ((container.contains("mov") || container.contains("mp4"))
        && stream->duration != AV_NOPTS_VALUE && stream->duration > 0 && parameters->sample_rate > 0
        && format_.sampleRate > 0) {
        // The declared duration counts from the stream's start time, moved by the input's start
        // offset as frameTime does. Start 0 and duration 441000 in 1/44100, read at 48000 Hz, give
        // endPosition_ 480000.
        const int64_t start = stream->start_time == AV_NOPTS_VALUE
            ? 0
            : stream->start_time - session.input().startOffset(stream);
        endPosition_ = av_rescale_q(
            start + stream->duration, stream->time_base, AVRational { 1, format_.sampleRate });
    }
    // The reader's range is rescaled to output samples, and a range end caps the declared end by
    // taking the smaller of the two.
    if (format_.sampleRate > 0) {
        const AVRational outputTimeBase { 1, format_.sampleRate };
        const MediaTime start = session.rangeStart();
        rangeStart_ = av_rescale_q(start.value, AVRational { 1, start.timescale }, outputTimeBase);
        const MediaTime duration = session.rangeDuration();
        if (duration.isValid())
            rangeEnd_ = rangeStart_
                + av_rescale_q(
                    duration.value, AVRational { 1, duration.timescale }, outputTimeBase);
        if (rangeEnd_ != AV_NOPTS_VALUE)
            endPosition_
                = endPosition_ == AV_NOPTS_VALUE ? rangeEnd_ : std::min(endPosition_, rangeEnd_);
    }
    // The rescaling above is skipped for a zero rate, so a stream without rate or channels fails
    // open here.
    if (format_.sampleRate <= 0 || format_.channels <= 0)
        return session.errorFor(MediaErrorCode::invalidSourceMedia,
            QStringLiteral("The audio track of “%1” has no sample rate or channels.")
                .arg(QFileInfo(session.path()).fileName()));
    return std::nullopt;
}

// Runs for every frame and reuses the context unless the frame's rate, sample format or layout
// differs from the last.
bool AudioTrackDecoder::configureResampler(ReaderSession& session, const AVFrame& frame)
{
    AVChannelLayout layout {};
    // A frame without a usable layout gets the default for its channel count, or for the decoder's
    // count when the frame names none.
    if (frame.ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || frame.ch_layout.nb_channels == 0)
        av_channel_layout_default(&layout,
            frame.ch_layout.nb_channels > 0 ? frame.ch_layout.nb_channels
                                            : codec_->ch_layout.nb_channels);
    else
        av_channel_layout_copy(&layout, &frame.ch_layout);

    const bool same = resampler_ && frame.sample_rate == inputRate_ && frame.format == inputFormat_
        && av_channel_layout_compare(&layout, &inputLayout_) == 0;
    if (same) {
        av_channel_layout_uninit(&layout);
        return true;
    }
    if (resampler_) {
        // Hand out what the old set-up still holds before replacing it.
        resampler_.reset();
    }
    SwrContext* raw = nullptr;
    const AVSampleFormat outputFormat
        = format_.sampleFormat == SampleFormat::Int16 ? AV_SAMPLE_FMT_S16 : AV_SAMPLE_FMT_FLT;
    int result = swr_alloc_set_opts2(&raw, &outputLayout_, outputFormat, format_.sampleRate,
        &layout, AVSampleFormat(frame.format), frame.sample_rate, 0, nullptr);
    SwrContextPtr resampler(raw);
    // Mono going to several channels gets the spread matrix, set before swr_init so the init uses
    // it.
    if (result >= 0 && layout.nb_channels == 1 && outputLayout_.nb_channels > 1)
        result = setMonoSpreadMatrix(raw, outputLayout_);
    if (result >= 0)
        result = swr_init(raw);
    // On failure the session fails; the old context is already gone, so convert hands out nothing
    // more.
    if (result < 0) {
        av_channel_layout_uninit(&layout);
        session.fail(session.errorFor(MediaErrorCode::invalidSourceMedia,
            QStringLiteral("The audio of “%1” cannot be converted: %2")
                .arg(QFileInfo(session.path()).fileName(), ffmpegErrorText(result))));
        return false;
    }
    // inputLayout_ takes over the contents of `layout` once the previous layout is released.
    resampler_ = std::move(resampler);
    inputRate_ = frame.sample_rate;
    inputFormat_ = frame.format;
    av_channel_layout_uninit(&inputLayout_);
    inputLayout_ = layout;
    return true;
}

MediaTime AudioTrackDecoder::frameTime(ReaderSession& session, const AVFrame& frame) const
{
    const AVStream* stream = session.context()->streams[streamIndex_];
    const int64_t pts = frame.best_effort_timestamp;
    // A frame without a timestamp counts as time 0.
    if (pts == AV_NOPTS_VALUE)
        return MediaTime(0, format_.sampleRate);
    const int64_t relative = pts - session.input().startOffset(stream);
    // pts 1024 in 1/44100 with a start offset of 0, at an output rate of 48000, becomes sample
    // 1115.
    return MediaTime(
        av_rescale_q(relative, stream->time_base, AVRational { 1, format_.sampleRate }),
        format_.sampleRate);
}

void AudioTrackDecoder::placeFrame(ReaderSession& session, const AVFrame& frame)
{
    // Frames without a timestamp continue the running count, which starts at 0.
    if (frame.best_effort_timestamp == AV_NOPTS_VALUE) {
        if (nextPosition_ == AV_NOPTS_VALUE)
            nextPosition_ = 0;
        return;
    }
    // What the resampler still holds comes out ahead of this frame.
    const int64_t pending = swr_get_delay(resampler_.get(), format_.sampleRate);
    // swr_get_delay counts, at the output rate, what the resampler still holds; those samples come
    // out before this frame, so the count should stand at the frame's time minus that delay.
    const int64_t start = frameTime(session, frame).value - pending;
    // At 48000 Hz the slack is 480 samples: a frame 300 samples off keeps the count, while one
    // 1000 off moves it to the frame's own time.
    if (nextPosition_ == AV_NOPTS_VALUE
        || std::llabs(start - nextPosition_) > int64_t(format_.sampleRate) / placementSlack)
        nextPosition_ = start;
}

std::optional<SampleBuffer> AudioTrackDecoder::convert(
    ReaderSession& session, const AVFrame* frame, Input input)
{
    // Cleared first, so any early return lets next() go on to decode a fresh frame.
    resamplerHoldsMore_ = false;
    if (frame && !configureResampler(session, *frame))
        return std::nullopt;
    if (!resampler_)
        return std::nullopt;
    const int inputSamples = frame ? frame->nb_samples : 0;
    if (frame)
        placeFrame(session, *frame);
    const int capacity = swr_get_out_samples(resampler_.get(), inputSamples);
    if (capacity <= 0)
        return std::nullopt;
    // At most maxBufferBytes at once: the resampler keeps the rest of the
    // frame's input for the next calls.
    const int room = static_cast<int>(std::min<int64_t>(
        capacity, std::max<int64_t>(1, int64_t(maxBufferBytes / size_t(format_.bytesPerFrame())))));
    std::vector<uint8_t> bytes(size_t(room) * size_t(format_.bytesPerFrame()));
    uint8_t* output[] = { bytes.data() };
    // No input at all asks the resampler for its tail (the end of the
    // stream); an input of no samples only for what it keeps.
    static const uint8_t* const noSamples[64] = {};
    const uint8_t** in = nullptr;
    if (frame)
        in = const_cast<const uint8_t**>(frame->extended_data);
    else if (input == Input::kept)
        in = const_cast<const uint8_t**>(noSamples);
    const int converted = swr_convert(resampler_.get(), output, room, in, inputSamples);
    if (converted < 0) {
        session.fail(session.errorFor(MediaErrorCode::invalidSourceMedia,
            QStringLiteral("The audio of “%1” cannot be converted: %2")
                .arg(QFileInfo(session.path()).fileName(), ffmpegErrorText(converted))));
        return std::nullopt;
    }
    // A buffer filled short of the capacity means more may remain; next() calls again with
    // Input::kept, or Input::end once finished.
    resamplerHoldsMore_ = converted == room && room < capacity;
    if (nextPosition_ == AV_NOPTS_VALUE)
        nextPosition_ = 0;
    int64_t kept = converted;
    if (endPosition_ != AV_NOPTS_VALUE)
        kept = std::clamp<int64_t>(endPosition_ - nextPosition_, 0, converted);
    // With rangeStart_ 48000, nextPosition_ 47000 and 2048 kept, 1000 frames are dropped and the
    // buffer starts at 48000 with 1048.
    if (nextPosition_ < rangeStart_) {
        // Before the reader's time range: decoded, so that what follows
        // decodes and resamples as it would from the beginning, and dropped.
        const int64_t dropped = std::min(rangeStart_ - nextPosition_, kept);
        const size_t bytesPerFrame = size_t(format_.bytesPerFrame());
        bytes.erase(bytes.begin(), bytes.begin() + ptrdiff_t(size_t(dropped) * bytesPerFrame));
        nextPosition_ += dropped;
        kept -= dropped;
        if (kept == 0)
            return std::nullopt;
    }
    // Reached when the declared end has already passed; nothing is handed out.
    if (kept == 0)
        return std::nullopt;
    bytes.resize(size_t(kept) * size_t(format_.bytesPerFrame()));
    SampleBuffer buffer = SampleBuffer::audio(
        format_, std::move(bytes), MediaTime(nextPosition_, format_.sampleRate));
    // What UnsoundSamples reported for every frame since the last buffer goes with this buffer,
    // and the record starts empty again.
    buffer.setSetAside(std::exchange(setAside_, UnsoundSamples {}));
    nextPosition_ += kept;
    return buffer;
}

std::optional<SampleBuffer> AudioTrackDecoder::next(ReaderSession& session)
{
    // Loops until a buffer is ready, the session stops reading, or decoding has finished and the
    // resampler holds nothing more.
    while (session.isReading() && (!finished_ || resamplerHoldsMore_)) {
        // Reading ends once the count reaches the range end; whatever the resampler still holds is
        // not handed out.
        if (rangeEnd_ != AV_NOPTS_VALUE && nextPosition_ != AV_NOPTS_VALUE
            && nextPosition_ >= rangeEnd_) {
            finished_ = true;
            resamplerHoldsMore_ = false;
            return std::nullopt;
        }
        // What the last frame left in the resampler comes out before the
        // next frame goes in (after the end, with the resampler's tail).
        if (resamplerHoldsMore_) {
            std::optional<SampleBuffer> buffer
                = convert(session, nullptr, finished_ ? Input::end : Input::kept);
            if (buffer)
                return buffer;
            continue;
        }
        const int received = avcodec_receive_frame(codec_.get(), frame_.get());
        if (received == 0) {
            // Unsound samples are dealt with on the decoded frame before it is resampled; the
            // reports add up until a buffer leaves.
            setAside_ |= UnsoundSamples::silence(*frame_);
            std::optional<SampleBuffer> buffer = convert(session, frame_.get(), Input::frame);
            // The frame is released for the next receive.
            av_frame_unref(frame_.get());
            if (buffer)
                return buffer;
            continue;
        }
        if (received == AVERROR_EOF) {
            finished_ = true;
            // What the resampler still holds.
            std::optional<SampleBuffer> buffer = convert(session, nullptr, Input::end);
            if (buffer)
                return buffer;
            continue;
        }
        // A fatal decode error fails the session; any other error yields an invalid buffer at the
        // current position, and the next call carries on decoding.
        if (received != AVERROR(EAGAIN)) {
            if (isFatalDecodeError(received)) {
                session.fail(session.errorFor(MediaErrorCode::unknown, ffmpegErrorText(received)));
                return std::nullopt;
            }
            return SampleBuffer::invalid(
                MediaTime(std::max<int64_t>(nextPosition_, 0), format_.sampleRate));
        }
        // EAGAIN after the flush packet has been sent means no more frames will come.
        if (draining_) {
            finished_ = true;
            return std::nullopt;
        }
        PacketPtr packet = session.nextPacket(streamIndex_);
        // No packet while the session is still reading is the end of the stream: a null packet
        // puts the decoder into draining.
        if (!packet) {
            if (!session.isReading())
                return std::nullopt;
            draining_ = true;
            avcodec_send_packet(codec_.get(), nullptr);
            continue;
        }
        const int sent = avcodec_send_packet(codec_.get(), packet.get());
        // A rejected packet that is not fatal yields an invalid buffer at the packet's own time,
        // rescaled like frameTime; a packet without a pts is placed at 0.
        if (sent < 0 && sent != AVERROR(EAGAIN)) {
            if (isFatalDecodeError(sent)) {
                session.fail(session.errorFor(MediaErrorCode::unknown, ffmpegErrorText(sent)));
                return std::nullopt;
            }
            const AVStream* stream = session.context()->streams[streamIndex_];
            const int64_t pts = packet->pts == AV_NOPTS_VALUE
                ? 0
                : packet->pts - session.input().startOffset(stream);
            return SampleBuffer::invalid(MediaTime(
                av_rescale_q(pts, stream->time_base, AVRational { 1, format_.sampleRate }),
                format_.sampleRate));
        }
    }
    return std::nullopt;
}

} // namespace platform::media
