/*
 * Decodes one video stream of a ReaderSession into SampleBuffers, one per call to next(). next()
 * takes packets from the session, runs them through the decoder and, when deinterlacing is asked
 * for, through a VideoDeinterlacer. convert() then times each picture and scales it to the pixel
 * format, size and colour matrix of the read settings. open() must succeed before next() is
 * called, since it creates the decoder, the reusable frame, the deinterlacer and the default frame
 * duration. Fatal errors are recorded with session.fail() and end the track, while non-fatal
 * decode errors come back as invalid buffers.
 */
#include "platform/media/VideoTrackDecoder.h"

extern "C" {
#include <libavutil/pixdesc.h>
}

#include <QFileInfo>

namespace platform::media
{

namespace
{

// An unknown format has no descriptor and counts as not RGB.
bool isRgb(AVPixelFormat format)
{
    const AVPixFmtDescriptor* descriptor = av_pix_fmt_desc_get(format);
    return descriptor && (descriptor->flags & AV_PIX_FMT_FLAG_RGB);
}

// Gives the full-range flag the scaler expects: 1 only for JPEG range, so unspecified counts as
// limited.
int swsRange(AVColorRange range)
{
    return range == AVCOL_RANGE_JPEG ? 1 : 0;
}

} // namespace

VideoTrackDecoder::VideoTrackDecoder(int streamIndex, VideoReadSettings settings)
    : streamIndex_(streamIndex)
    , settings_(settings)
{
}

std::optional<MediaError> VideoTrackDecoder::open(ReaderSession& session)
{
    const AVStream* stream = session.context()->streams[streamIndex_];
    std::optional<MediaError> error;
    codec_ = openStreamDecoder(session, stream, 0, error);
    if (!codec_)
        return error;
    frame_.reset(av_frame_alloc());
    if (!frame_)
        return session.errorFor(MediaErrorCode::unknown, QStringLiteral("Out of memory."));
    if (settings_.deinterlace) {
        const auto parity = settings_.fieldParity == FieldParity::topFirst
            ? VideoDeinterlacer::Parity::topFieldFirst
            : settings_.fieldParity == FieldParity::bottomFirst
            ? VideoDeinterlacer::Parity::bottomFieldFirst
            : VideoDeinterlacer::Parity::automatic;
        // The track's declared order is passed on separately from the parity asked for: TT and TB
        // mean top field first, BB and BT mean bottom field first, and anything else means
        // automatic.
        const AVFieldOrder declared = stream->codecpar->field_order;
        const auto trackFields = declared == AV_FIELD_TT || declared == AV_FIELD_TB
            ? VideoDeinterlacer::Parity::topFieldFirst
            : declared == AV_FIELD_BB || declared == AV_FIELD_BT
            ? VideoDeinterlacer::Parity::bottomFieldFirst
            : VideoDeinterlacer::Parity::automatic;
        deinterlacer_ = std::make_unique<VideoDeinterlacer>(stream->time_base, parity,
            settings_.deinterlaceOnlyInterlaced ? VideoDeinterlacer::Frames::interlacedOnly
                                                : VideoDeinterlacer::Frames::all,
            trackFields);
    }
    // One frame at the average rate, in stream ticks. For 30000/1001 fps and a 1/90000 time base
    // that is 3003 ticks, or MediaTime(3003, 90000). It stays unset when the stream gives no rate.
    if (stream->avg_frame_rate.num > 0 && stream->avg_frame_rate.den > 0)
        defaultDuration_ = ticksToTime(
            session, av_rescale_q(1, av_inv_q(stream->avg_frame_rate), stream->time_base));
    return std::nullopt;
}

MediaTime VideoTrackDecoder::streamTime(ReaderSession& session, int64_t timestamp) const
{
    if (timestamp == AV_NOPTS_VALUE)
        return MediaTime::invalid();
    const AVStream* stream = session.context()->streams[streamIndex_];
    // Subtracting the input's start offset for this stream moves stream timestamps toward zero.
    return ticksToTime(session, timestamp - session.input().startOffset(stream));
}

MediaTime VideoTrackDecoder::ticksToTime(ReaderSession& session, int64_t ticks) const
{
    const AVRational base = session.context()->streams[streamIndex_]->time_base;
    // A 1/N time base maps exactly to MediaTime(ticks, N); any other base is rounded to 90 kHz.
    // For example, 5 ticks of 1001/30000 become 15015/90000.
    if (base.num == 1)
        return MediaTime(ticks, base.den);
    return MediaTime(av_rescale_q(ticks, base, AVRational { 1, 90000 }), 90000);
}

std::optional<SampleBuffer> VideoTrackDecoder::convert(ReaderSession& session, const AVFrame& frame)
{
    const MediaTime time = streamTime(session, frame.best_effort_timestamp);
    // A frame without a packet duration takes the duration derived from the average rate, which is
    // invalid when open() found none.
    const MediaTime duration
        = frame.pkt_duration > 0 ? ticksToTime(session, frame.pkt_duration) : defaultDuration_;

    const auto sourceFormat = AVPixelFormat(frame.format);
    // A pixel format of NONE and a width or height of 0 in the settings each keep the source's
    // value.
    const AVPixelFormat format
        = settings_.pixelFormat == AV_PIX_FMT_NONE ? sourceFormat : settings_.pixelFormat;
    const int width = settings_.width > 0 ? settings_.width : frame.width;
    const int height = settings_.height > 0 ? settings_.height : frame.height;
    // When neither the frame nor the settings name a matrix, BT.709 is assumed.
    const AVColorSpace sourceMatrix = frame.colorspace != AVCOL_SPC_UNSPECIFIED
        ? frame.colorspace
        : (settings_.sourceMatrix != AVCOL_SPC_UNSPECIFIED ? settings_.sourceMatrix
                                                           : AVCOL_SPC_BT709);
    const AVColorSpace matrix
        = settings_.matrix != AVCOL_SPC_UNSPECIFIED ? settings_.matrix : sourceMatrix;
    // Nothing to change, so the decoder's own frame is wrapped without scaling.
    if (format == sourceFormat && width == frame.width && height == frame.height
        && matrix == sourceMatrix)
        return SampleBuffer::video(&frame, time, duration);

    // Convert from the source's own matrix and range to the matrix asked
    // for, and keep them tagged: an RGB frame keeps the source's range so
    // that a writer converting it back to YUV restores the same range.
    const ScalerColour colour { sourceMatrix, swsRange(frame.color_range), matrix,
        isRgb(format) ? 1 : swsRange(frame.color_range) };
    int error = 0;
    FramePtr converted = scaler_.scale(frame, format, width, height, &colour, error);
    // EINVAL from the scaler is reported as source media this reader cannot convert, naming the
    // file and the target format.
    if (!converted && error == AVERROR(EINVAL)) {
        session.fail(session.errorFor(MediaErrorCode::invalidSourceMedia,
            QStringLiteral("Frames of “%1” cannot be converted to %2.")
                .arg(QFileInfo(session.path()).fileName(),
                    QString::fromLatin1(av_get_pix_fmt_name(format)))));
        return std::nullopt;
    }
    if (!converted) {
        session.fail(session.errorFor(MediaErrorCode::unknown, ffmpegErrorText(error)));
        return std::nullopt;
    }
    converted->colorspace = matrix;
    converted->color_range = frame.color_range;
    converted->color_primaries = frame.color_primaries;
    converted->color_trc = frame.color_trc;
    return SampleBuffer::video(converted.get(), time, duration);
}

std::optional<SampleBuffer> VideoTrackDecoder::next(ReaderSession& session)
{
    while (session.isReading() && !finished_) {
        if (deinterlacer_) {
            // Pictures the filter already holds are returned before another decoded frame is
            // pushed into it.
            if (FramePtr progressive = deinterlacer_->pull()) {
                std::optional<SampleBuffer> buffer = convert(session, *progressive);
                if (buffer)
                    return buffer;
                // convert() has already recorded its failure on the session; the loop condition
                // checks isReading() again.
                continue;
            }
        }
        const int received = avcodec_receive_frame(codec_.get(), frame_.get());
        if (received == 0) {
            if (deinterlacer_) {
                const int pushed = deinterlacer_->push(*frame_);
                // frame_ is released after each push or convert so that the next
                // avcodec_receive_frame() can reuse it.
                av_frame_unref(frame_.get());
                if (pushed < 0) {
                    session.fail(session.errorFor(MediaErrorCode::unknown,
                        QStringLiteral("Frames of “%1” cannot be deinterlaced: %2")
                            .arg(QFileInfo(session.path()).fileName(), ffmpegErrorText(pushed))));
                    return std::nullopt;
                }
                continue;
            }
            std::optional<SampleBuffer> buffer = convert(session, *frame_);
            av_frame_unref(frame_.get());
            if (buffer)
                return buffer;
            continue;
        }
        // EAGAIN after the flush packet means the decoder has no more frames. finish() is called
        // once to release the deinterlacer's last picture, and only after that is the track marked
        // finished.
        if (received == AVERROR_EOF || (received == AVERROR(EAGAIN) && draining_)) {
            if (deinterlacer_ && !deinterlacerFinished_) {
                // The frame the filter holds back comes out now.
                deinterlacerFinished_ = true;
                deinterlacer_->finish();
                continue;
            }
            finished_ = true;
            return std::nullopt;
        }
        if (received != AVERROR(EAGAIN)) {
            if (isFatalDecodeError(received)) {
                session.fail(session.errorFor(MediaErrorCode::unknown, ffmpegErrorText(received)));
                return std::nullopt;
            }
            // A non-fatal decode error returns an invalid buffer instead of ending the track.
            return SampleBuffer::invalid();
        }
        PacketPtr packet = session.nextPacket(streamIndex_);
        // No packet while the session is still reading means the stream has ended. A null packet
        // then makes the decoder flush the frames it still holds.
        if (!packet) {
            if (!session.isReading())
                return std::nullopt;
            draining_ = true;
            avcodec_send_packet(codec_.get(), nullptr);
            continue;
        }
        const int sent = avcodec_send_packet(codec_.get(), packet.get());
        if (sent < 0 && sent != AVERROR(EAGAIN)) {
            if (isFatalDecodeError(sent)) {
                session.fail(session.errorFor(MediaErrorCode::unknown, ffmpegErrorText(sent)));
                return std::nullopt;
            }
            // A rejected packet that is not fatal returns an invalid buffer timed at that packet's
            // presentation time.
            return SampleBuffer::invalid(streamTime(session, packet->pts));
        }
    }
    return std::nullopt;
}

} // namespace platform::media
