#include "platform/media/MediaInput.h"

#include "platform/media/FFmpegLog.h"
#include "platform/media/MediaError.h"

#include <QFileInfo>

namespace platform::media
{

namespace
{

MediaError openError(const QString& path, int code)
{
    const QString reason = ffmpegErrorText(code);
    if (code == AVERROR(ENOENT) || code == AVERROR(EACCES) || code == AVERROR(EISDIR)
        || code == AVERROR(EIO))
        return { kPosixErrorDomain, AVUNERROR(code),
            QStringLiteral("The file “%1” could not be opened: %2")
                .arg(QFileInfo(path).fileName(), reason),
            path };
    return { kMediaErrorDomain, MediaErrorCode::fileFormatNotRecognized,
        QStringLiteral("The file “%1” is not a media file that can be read (%2).")
            .arg(QFileInfo(path).fileName(), reason),
        path };
}

} // namespace

int64_t MediaInput::startOffset(const AVStream* stream) const
{
    if (!context || context->start_time == AV_NOPTS_VALUE)
        return 0;
    return av_rescale_q(context->start_time, AV_TIME_BASE_Q, stream->time_base);
}

bool isUsableMediaStream(const AVStream* stream)
{
    if (stream->disposition & AV_DISPOSITION_ATTACHED_PIC)
        return false;
    const AVCodecParameters* parameters = stream->codecpar;
    switch (parameters->codec_type) {
    case AVMEDIA_TYPE_AUDIO:
        return parameters->sample_rate > 0 && parameters->ch_layout.nb_channels > 0;
    case AVMEDIA_TYPE_VIDEO:
        return parameters->width > 0 && parameters->height > 0;
    default:
        return false;
    }
}

MediaInput openMediaInput(const QString& path)
{
    installFFmpegLogHandler();
    const QFileInfo info(path);
    if (info.exists() && info.isFile() && info.size() == 0)
        throw MediaException({ kMediaErrorDomain, MediaErrorCode::fileFormatNotRecognized,
            QStringLiteral("The file “%1” is empty.").arg(info.fileName()), path });

    AVFormatContext* raw = nullptr;
    const QByteArray file = path.toUtf8();
    const int opened = avformat_open_input(&raw, file.constData(), nullptr, nullptr);
    if (opened < 0)
        throw MediaException(openError(path, opened));
    MediaInput input;
    input.context.reset(raw);

    // What the header declared, before find_stream_info estimates the rest.
    for (unsigned i = 0; i < raw->nb_streams; ++i)
        input.declaredDurations.push_back(raw->streams[i]->duration);

    const int probed = avformat_find_stream_info(raw, nullptr);
    if (probed < 0)
        throw MediaException(openError(path, probed));
    input.declaredDurations.resize(raw->nb_streams, AV_NOPTS_VALUE);

    bool usable = false;
    for (unsigned i = 0; i < raw->nb_streams && !usable; ++i)
        usable = isUsableMediaStream(raw->streams[i]);
    if (!usable)
        throw MediaException({ kMediaErrorDomain, MediaErrorCode::fileFormatNotRecognized,
            QStringLiteral("The file “%1” holds no audio or video that can be read.")
                .arg(info.fileName()),
            path });
    return input;
}

} // namespace platform::media
