#include "platform/media/MediaInput.h"

#include "platform/media/FFmpegLog.h"
#include "platform/media/MediaError.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>

#include <sys/stat.h>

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

// What a file that is not a regular file is, or null for a regular file
// (directories are left to the open, which reports them as such).
const char* specialFileKind(mode_t mode)
{
    if (S_ISFIFO(mode))
        return "a named pipe";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "a device";
    if (S_ISSOCK(mode))
        return "a socket";
    return nullptr;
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

bool isSpecialFile(const QString& path)
{
    struct stat status {
    };
    return ::stat(QFile::encodeName(path).constData(), &status) == 0
        && specialFileKind(status.st_mode) != nullptr;
}

namespace
{

// Refuses files that are no regular files, and empty ones, before FFmpeg
// opens them (see openMediaInput).
void checkOpenable(const QString& path)
{
    const QFileInfo info(path);
    // Opening a named pipe waits for a writer, and reading a device may never
    // end: only regular files (also behind a link) are opened at all. A
    // missing file is left to the open, which names its error.
    struct stat status {
    };
    if (::stat(QFile::encodeName(path).constData(), &status) == 0) {
        if (const char* kind = specialFileKind(status.st_mode))
            throw MediaException({ kPosixErrorDomain, EINVAL,
                QStringLiteral("The file “%1” is %2, not a regular file.")
                    .arg(info.fileName(), QLatin1String(kind)),
                path });
        if (S_ISREG(status.st_mode) && status.st_size == 0)
            throw MediaException({ kMediaErrorDomain, MediaErrorCode::fileFormatNotRecognized,
                QStringLiteral("The file “%1” is empty.").arg(info.fileName()), path });
    }
}

// Opens `path` with `format`'s demuxer (null: the one probing finds) and
// reads the header, no more. `options` are the demuxer's.
MediaInput openHeader(
    const QString& path, const AVInputFormat* format, AVDictionary** options = nullptr)
{
    checkOpenable(path);
    AVFormatContext* raw = nullptr;
    const QByteArray file = path.toUtf8();
    const int opened = avformat_open_input(&raw, file.constData(), format, options);
    if (opened < 0)
        throw MediaException(openError(path, opened));
    MediaInput input;
    input.context.reset(raw);
    // What the header declared, before find_stream_info estimates the rest.
    for (unsigned i = 0; i < raw->nb_streams; ++i)
        input.declaredDurations.push_back(raw->streams[i]->duration);
    return input;
}

} // namespace

MediaInput openMediaInput(const QString& path)
{
    installFFmpegLogHandler();
    MediaInput input = openHeader(path, nullptr);
    AVFormatContext* raw = input.context.get();
    const QFileInfo info(path);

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

MediaInput reopenPcmMediaInput(const QString& path, const QString& formatName, int streamIndex)
{
    installFFmpegLogHandler();
    const AVInputFormat* format = av_find_input_format(formatName.toUtf8().constData());
    if (!format)
        return openMediaInput(path);
    // The WAV reader's packets are 4 KiB unless told otherwise: each costs a
    // read, a decode and a conversion of its own. A reader of its own may
    // take larger ones (a conversion's reader keeps the usual size, which
    // lays out the PCM sound of its MOV outputs).
    DictionaryHolder options;
    av_dict_set(options.slot(), "max_size", "32768", 0);
    MediaInput input = openHeader(path, format, options.slot());
    const AVFormatContext* context = input.context.get();
    if (streamIndex < 0 || streamIndex >= int(context->nb_streams)
        || context->streams[streamIndex]->codecpar->codec_type != AVMEDIA_TYPE_AUDIO
        || !isUsableMediaStream(context->streams[streamIndex]))
        return openMediaInput(path);
    return input;
}

} // namespace platform::media
