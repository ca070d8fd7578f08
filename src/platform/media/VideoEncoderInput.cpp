#include "platform/media/VideoEncoderInput.h"

#include "platform/media/VideoEncoder.h"
#include "platform/media/VideoFrameConverter.h"
#include "platform/media/WriterErrors.h"

#include <algorithm>
#include <cstring>

namespace platform::media
{

namespace
{

int check(int averror, const char* what)
{
    return WriterErrors::check(averror, what, QString());
}

} // namespace

VideoEncoderInput::VideoEncoderInput(AssetWriter& writer, const VideoOutputSettings& settings)
    : AssetWriterInput(writer, MediaType::video)
    , settings_(settings)
{
}

VideoEncoderInput::~VideoEncoderInput() = default;

void VideoEncoderInput::open(AssetFileType, bool globalHeader)
{
    context_ = openVideoEncoder(settings_, globalHeader);
    converter_ = std::make_unique<VideoFrameConverter>(
        settings_.width, settings_.height, context_->pix_fmt);
}

void VideoEncoderInput::describeStream(AVStream* stream) const
{
    check(avcodec_parameters_from_context(stream->codecpar, context_.get()),
        "Describing the video stream");
    if (const uint32_t tag = videoCodecTag(settings_.codec))
        stream->codecpar->codec_tag = tag;
    stream->time_base = context_->time_base;
    stream->sample_aspect_ratio = context_->sample_aspect_ratio;
    if (context_->framerate.num > 0) {
        stream->avg_frame_rate = context_->framerate;
        stream->r_frame_rate = context_->framerate;
    }
    if (settings_.displayMatrix) {
        uint8_t* matrix
            = av_stream_new_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, sizeof(DisplayMatrix));
        if (!matrix)
            check(AVERROR(ENOMEM), "Setting the display matrix");
        std::memcpy(matrix, settings_.displayMatrix->data(), sizeof(DisplayMatrix));
    }
}

bool VideoEncoderInput::encode(const SampleBuffer& buffer, MediaTime sessionStart)
{
    const AVFrame* picture = buffer.frame();
    if (!picture || !picture->data[0])
        return false;
    const MediaTime time = buffer.presentationTime();
    if (!time.isValid() || time < sessionStart)
        return time.isValid(); // before the session: dropped, not refused

    int64_t pts = (time - sessionStart).convertScale(context_->time_base.den).value;
    if (anyFrame_ && pts <= lastPts_)
        pts = lastPts_ + 1;

    const MediaTime duration
        = settings_.frameDuration.isValid() ? settings_.frameDuration : buffer.duration();
    if (duration.isValid())
        frameTicks_ = std::max<int64_t>(0, duration.convertScale(context_->time_base.den).value);

    FramePtr frame = encoderFrame(picture);
    frame->pts = pts;
    if (!anyFrame_)
        firstPts_ = pts;
    lastPts_ = pts;
    anyFrame_ = true;
    sendAndDrain(frame.get());
    return true;
}

// A frame of our own for the encoder: the buffer's picture is shared with
// the reader (and may be appended again), so its fields are not touched.
FramePtr VideoEncoderInput::encoderFrame(const AVFrame* picture)
{
    FramePtr frame;
    if (converter_->needsConversion(picture)) {
        frame = converter_->convert(picture);
    } else {
        frame.reset(av_frame_alloc());
        if (!frame)
            check(AVERROR(ENOMEM), "Allocating a video frame");
        check(av_frame_ref(frame.get(), picture), "Referencing a video frame");
    }
    // What the decoder left behind must not steer the encoder: x264 obeys a
    // frame's picture type, and side data such as captions would be copied.
    frame->pict_type = AV_PICTURE_TYPE_NONE;
    frame->key_frame = 0;
    while (frame->nb_side_data > 0)
        av_frame_remove_side_data(frame.get(), frame->side_data[0]->type);
    // Woven fields are coded by each frame's own order (x264 and prores_ks
    // read it from the frame); a frame that names none takes the track's.
    if (settings_.isInterlaced() && !frame->interlaced_frame) {
        frame->interlaced_frame = 1;
        frame->top_field_first = settings_.fieldOrder == AV_FIELD_TB ? 1 : 0;
    }
    // Encoders that tag every picture (ProRes) read the colour from the frame.
    const ColorDescription& color = settings_.color;
    if (color.primaries != AVCOL_PRI_UNSPECIFIED)
        frame->color_primaries = color.primaries;
    if (color.transfer != AVCOL_TRC_UNSPECIFIED)
        frame->color_trc = color.transfer;
    if (color.matrix != AVCOL_SPC_UNSPECIFIED)
        frame->colorspace = color.matrix;
    if (color.range != AVCOL_RANGE_UNSPECIFIED)
        frame->color_range = color.range;
    return frame;
}

void VideoEncoderInput::drain()
{
    sendAndDrain(nullptr);
}

void VideoEncoderInput::sendAndDrain(const AVFrame* frame)
{
    check(avcodec_send_frame(context_.get(), frame), "Encoding video");
    for (;;) {
        PacketPtr packet(av_packet_alloc());
        if (!packet)
            check(AVERROR(ENOMEM), "Allocating a video packet");
        const int result = avcodec_receive_packet(context_.get(), packet.get());
        if (result == AVERROR(EAGAIN) || result == AVERROR_EOF)
            return;
        check(result, "Encoding video");
        // The muxer times the last frame by its packet duration.
        if (packet->duration <= 0 && frameTicks_ > 0)
            packet->duration = frameTicks_;
        repairDecodeTime(packet.get());
        writePacket(packet.get(), context_->time_base);
    }
}

// x265 times its first packets by a decode delay it only learns from the
// picture after its B-frame delay; a stream with fewer pictures gets decode
// times from an unset value (garbage, often far out of range for the muxer).
// A sound decode time never passes its presentation time and never lags the
// first picture by more than the span of pictures the encoder was given.
// Packets outside that window are all shifted by the one correction that
// puts the first of them that span before its presentation time, so their
// spacing (the sample durations) stays the encoder's.
void VideoEncoderInput::repairDecodeTime(AVPacket* packet)
{
    if (packet->pts == AV_NOPTS_VALUE)
        return;
    const int64_t span = lastPts_ - firstPts_;
    const auto sound = [&](int64_t dts) { return dts <= packet->pts && dts >= firstPts_ - span; };
    int64_t dts = packet->dts;
    if (dts == AV_NOPTS_VALUE || !sound(dts)) {
        if (dtsCorrection_ == 0 && dts != AV_NOPTS_VALUE
            && __builtin_sub_overflow(packet->pts - span, dts, &dtsCorrection_))
            dtsCorrection_ = 0;
        int64_t corrected = 0;
        const bool shifted = dts != AV_NOPTS_VALUE
            && !__builtin_add_overflow(dts, dtsCorrection_, &corrected) && sound(corrected);
        dts = shifted ? corrected : packet->pts - span;
    }
    if (anyPacket_ && dts <= lastDts_)
        dts = std::min(lastDts_ + 1, packet->pts);
    packet->dts = dts;
    lastDts_ = dts;
    anyPacket_ = true;
}

} // namespace platform::media
