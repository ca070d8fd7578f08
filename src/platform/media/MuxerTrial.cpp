#include "platform/media/MuxerTrial.h"

#include "platform/media/FFmpegLog.h"
#include "platform/media/FFmpegPtr.h"

namespace platform::media
{

namespace
{

// A seekable sink that keeps nothing: the trial writes no file.
int discardBytes(void*, uint8_t*, int size)
{
    return size;
}

int64_t seekNowhere(void*, int64_t offset, int whence)
{
    return whence == AVSEEK_SIZE ? -1 : offset;
}

} // namespace

std::optional<QString> muxerRefusal(
    AssetFileType fileType, const AVCodecParameters& parameters, AVRational timeBase)
{
    const QString codec = QString::fromLatin1(avcodec_get_name(parameters.codec_id));
    const AVOutputFormat* format = av_guess_format(muxerName(fileType), nullptr, nullptr);
    if (!format)
        return QStringLiteral("there is no %1 muxer").arg(displayName(fileType));
    if (avformat_query_codec(format, parameters.codec_id, FF_COMPLIANCE_NORMAL) == 0)
        return QStringLiteral("the %1 muxer has no tag for %2").arg(displayName(fileType), codec);

    FFmpegLogCapture capture;
    AVFormatContext* raw = nullptr;
    if (avformat_alloc_output_context2(&raw, format, nullptr, nullptr) < 0 || !raw)
        return QStringLiteral("out of memory");
    OutputFormatContextPtr context(raw);
    context->flags |= AVFMT_FLAG_CUSTOM_IO;

    constexpr int bufferSize = 4096;
    auto* buffer = static_cast<unsigned char*>(av_malloc(bufferSize));
    IOContextPtr io(buffer
            ? avio_alloc_context(buffer, bufferSize, 1, nullptr, nullptr, discardBytes, seekNowhere)
            : nullptr);
    if (!io) {
        av_free(buffer);
        return QStringLiteral("out of memory");
    }
    io->seekable = AVIO_SEEKABLE_NORMAL;
    context->pb = io.get();

    int result = AVERROR(ENOMEM);
    if (AVStream* stream = avformat_new_stream(context.get(), nullptr)) {
        result = avcodec_parameters_copy(stream->codecpar, &parameters);
        stream->codecpar->codec_tag = 0;
        if (timeBase.num > 0 && timeBase.den > 0)
            stream->time_base = timeBase;
    }
    if (result >= 0)
        result = avformat_init_output(context.get(), nullptr);
    // The muxer's own state goes before the I/O it was set up with.
    context.reset();
    if (result >= 0)
        return std::nullopt;
    return capture.errors().isEmpty() ? ffmpegErrorText(result) : capture.errors().join(u' ');
}

} // namespace platform::media
