#include "platform/media/VideoEncoder.h"

#include "platform/media/WriterErrors.h"

extern "C" {
#include <libavutil/opt.h>
}

#include <algorithm>
#include <cmath>
#include <string>

namespace platform::media
{

namespace
{

int check(int averror, const char* what)
{
    return WriterErrors::check(averror, what, QString());
}

const char* encoderName(VideoCodec codec)
{
    switch (codec) {
    case VideoCodec::h264:
        return "libx264";
    case VideoCodec::hevc:
        return "libx265";
    case VideoCodec::proRes422:
    case VideoCodec::proRes4444:
        return "prores_ks";
    }
    return "";
}

} // namespace

int proResQuantiser(float quality)
{
    const float clamped = std::isfinite(quality) ? std::clamp(quality, 0.0f, 1.0f) : 1.0f;
    return static_cast<int>(std::lround(1.0f + (1.0f - clamped) * 15.0f));
}

namespace
{

// x265 units: chromaticity in 1/50000, luminance in 1/10000 cd/m².
int64_t scaled(AVRational value, int64_t unit)
{
    return value.den != 0 ? av_rescale(value.num, unit, value.den) : 0;
}

} // namespace

std::string x265Parameters(const VideoOutputSettings& settings)
{
    std::string parameters = "log-level=error";
    // FFmpeg's libx265 wrapper does not take HDR10 metadata from the frames:
    // the encoder is told itself, and writes it as SEI into the stream.
    const HdrStaticMetadata& hdr = settings.hdr;
    if (!settings.tenBit || hdr.empty())
        return parameters;
    parameters += ":hdr10=1";
    if (const auto& display = hdr.masteringDisplay;
        display && display->has_primaries && display->has_luminance) {
        const auto point = [](const AVRational* xy) {
            return "(" + std::to_string(scaled(xy[0], 50000)) + ","
                + std::to_string(scaled(xy[1], 50000)) + ")";
        };
        // The display's primaries are stored red, green, blue; x265 takes G, B, R.
        parameters += ":master-display=G" + point(display->display_primaries[1]) + "B"
            + point(display->display_primaries[2]) + "R" + point(display->display_primaries[0])
            + "WP" + point(display->white_point) + "L("
            + std::to_string(scaled(display->max_luminance, 10000)) + ","
            + std::to_string(scaled(display->min_luminance, 10000)) + ")";
    }
    if (const auto& light = hdr.contentLight)
        parameters
            += ":max-cll=" + std::to_string(light->MaxCLL) + "," + std::to_string(light->MaxFALL);
    return parameters;
}

namespace
{

void setCodecOptions(
    AVCodecContext* context, const VideoOutputSettings& settings, AVDictionary** options)
{
    switch (settings.codec) {
    case VideoCodec::h264:
        // High profile with CABAC (x264's default entropy coder), level chosen by x264.
        check(av_dict_set(options, "profile", "high", 0), "Setting encoder options");
        if (settings.isInterlaced()) {
            // x264 has no weighted prediction for field coding: asked for, it
            // warns and leaves it out.
            check(av_dict_set(options, "weightp", "none", 0), "Setting encoder options");
            // The order from the first frame on: x264 starts top field first,
            // and a frame that turns it round later gets bottom-first
            // picture order under a top-first picture-timing message.
            check(av_dict_set(options, "x264-params",
                      settings.fieldOrder == AV_FIELD_TB ? "tff=1" : "bff=1", 0),
                "Setting encoder options");
        }
        if (settings.averageBitRate)
            context->bit_rate = *settings.averageBitRate;
        break;
    case VideoCodec::hevc:
        if (settings.tenBit)
            check(av_dict_set(options, "profile", "main10", 0), "Setting encoder options");
        check(av_dict_set(options, "x265-params", x265Parameters(settings).c_str(), 0),
            "Setting encoder options");
        if (settings.averageBitRate)
            context->bit_rate = *settings.averageBitRate;
        break;
    case VideoCodec::proRes422:
    case VideoCodec::proRes4444:
        // The encoder's profile picks the sample entry ('apcn' or 'ap4h');
        // Apple's vendor code keeps strict decoders content.
        check(av_dict_set(options, "profile",
                  settings.codec == VideoCodec::proRes422 ? "standard" : "4444", 0),
            "Setting encoder options");
        check(av_dict_set(options, "vendor", "apl0", 0), "Setting encoder options");
        if (settings.quality) {
            // prores_ks takes a fixed quantiser from the global quality.
            context->flags |= AV_CODEC_FLAG_QSCALE;
            context->global_quality = proResQuantiser(*settings.quality) * FF_QP2LAMBDA;
        }
        break;
    }
}

} // namespace

CodecContextPtr openVideoEncoder(
    const VideoOutputSettings& settings, bool globalHeader, int threads)
{
    const char* name = encoderName(settings.codec);
    const AVCodec* codec = avcodec_find_encoder_by_name(name);
    if (!codec)
        throw MediaException(WriterErrors::make(MediaErrorCode::encoderNotFound,
            QStringLiteral("The %1 encoder (%2) is not available")
                .arg(displayName(settings.codec), QString::fromUtf8(name))));

    CodecContextPtr context(avcodec_alloc_context3(codec));
    if (!context)
        check(AVERROR(ENOMEM), "Creating the video encoder");
    context->width = settings.width;
    context->height = settings.height;
    context->pix_fmt = settings.pixelFormat();
    context->sample_aspect_ratio
        = settings.sampleAspectRatio.num > 0 && settings.sampleAspectRatio.den > 0
        ? settings.sampleAspectRatio
        : AVRational { 1, 1 };
    context->time_base = AVRational { 1, settings.effectiveTimescale() };
    if (settings.frameDuration.isValid())
        context->framerate = av_inv_q(AVRational {
            static_cast<int>(settings.frameDuration.value), settings.frameDuration.timescale });
    context->color_primaries = settings.color.primaries;
    context->color_trc = settings.color.transfer;
    context->colorspace = settings.color.matrix;
    context->color_range = settings.color.range;
    context->thread_count = threads;
    if (settings.isInterlaced()) {
        context->field_order = settings.fieldOrder;
        // x264 codes each frame's fields by the frame's own top_field_first;
        // prores_ks marks each picture so. x265 has no such mode here: its
        // frames stay woven pictures and only the track says so.
        if (settings.codec == VideoCodec::h264)
            context->flags |= AV_CODEC_FLAG_INTERLACED_DCT | AV_CODEC_FLAG_INTERLACED_ME;
        else if (settings.codec != VideoCodec::hevc)
            context->flags |= AV_CODEC_FLAG_INTERLACED_DCT;
    }
    if (globalHeader)
        context->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;

    DictionaryHolder options;
    setCodecOptions(context.get(), settings, options.slot());
    const int opened = avcodec_open2(context.get(), codec, options.slot());
    if (opened >= 0 && options.count() != 0)
        throw MediaException(WriterErrors::make(MediaErrorCode::unknown,
            QStringLiteral("The %1 encoder does not know the option %2")
                .arg(displayName(settings.codec),
                    QString::fromUtf8(
                        av_dict_get(options.get(), "", nullptr, AV_DICT_IGNORE_SUFFIX)->key))));
    if (opened < 0)
        throw MediaException(WriterErrors::make(MediaErrorCode::unknown,
            QStringLiteral("The %1 encoder refused %2×%3: %4")
                .arg(displayName(settings.codec))
                .arg(settings.width)
                .arg(settings.height)
                .arg(WriterErrors::ffmpegText(opened))));
    return context;
}

uint32_t videoCodecTag(VideoCodec codec)
{
    return codec == VideoCodec::hevc ? MKTAG('h', 'v', 'c', '1') : 0;
}

} // namespace platform::media
