/*
 * Opens an FFmpeg decoder context for one stream of a reader session and turns each failure into a
 * MediaError made by the session. It looks the decoder up by codec ID, allocates a context, copies
 * the stream's parameters into it, sets the packet time base and thread count, and opens it. Every
 * null return sets `error`, and a successful open leaves it untouched.
 */
#include "platform/media/TrackDecoder.h"

#include <QFileInfo>

namespace platform::media
{

CodecContextPtr openStreamDecoder(
    ReaderSession& session, const AVStream* stream, int threads, std::optional<MediaError>& error)
{
    const QString file = QFileInfo(session.path()).fileName();
    // AV_CODEC_ID_NONE skips the lookup, so it is reported as decoderNotFound, with the codec
    // named by avcodec_get_name.
    const AVCodec* codec = stream->codecpar->codec_id == AV_CODEC_ID_NONE
        ? nullptr
        : avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec) {
        error = session.errorFor(MediaErrorCode::decoderNotFound,
            QStringLiteral("No decoder for the %1 track of “%2” (codec “%3”).")
                .arg(stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO ? QStringLiteral("video")
                                                                        : QStringLiteral("audio"),
                    file, QString::fromLatin1(avcodec_get_name(stream->codecpar->codec_id))));
        return nullptr;
    }
    CodecContextPtr context(avcodec_alloc_context3(codec));
    if (!context) {
        error = session.errorFor(MediaErrorCode::unknown, QStringLiteral("Out of memory."));
        return nullptr;
    }
    int result = avcodec_parameters_to_context(context.get(), stream->codecpar);
    if (result >= 0) {
        // The packet time base tells the decoder what units the stream's timestamps are in.
        context->pkt_timebase = stream->time_base;
        context->thread_count = threads;
        result = avcodec_open2(context.get(), codec, nullptr);
    }
    // One message covers both steps: `result` holds whichever of the parameter copy or the open
    // failed first.
    if (result < 0) {
        error = session.errorFor(MediaErrorCode::invalidSourceMedia,
            QStringLiteral("The %1 decoder cannot read the track of “%2”: %3")
                .arg(QString::fromLatin1(codec->name), file, ffmpegErrorText(result)));
        return nullptr;
    }
    return context;
}

} // namespace platform::media
