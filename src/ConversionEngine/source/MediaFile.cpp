/*
 * Builds the record of a media file in two steps: fromPath reads only the path and the file
 * system, and analyze opens the file, describes its tracks through VideoStream and AudioStream,
 * and returns a new record keeping the first step's identity fields. The rest formats sizes and
 * durations for display and hashes a record for Qt containers.
 */
#include "ConversionEngine/source/MediaFile.h"

#include "ConversionEngine/Hashing.h"
#include "ConversionEngine/errors/MediaFileError.h"

#include "platform/media/MediaError.h"

#include <QFileInfo>
#include <QtConcurrent/QtConcurrent>

#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <cstring>

namespace ConversionEngine
{

using platform::media::Asset;
using platform::media::TrackKind;

// Exact, case-sensitive match: callers pass the lower-cased suffix, and "MP4" would give unknown.
MediaType mediaTypeForExtension(const QString& extension)
{
    static const QStringList video { "mp4", "mov", "avi", "mkv", "webm", "m4v", "3gp" };
    static const QStringList audio { "mp3", "wav", "aiff", "aif", "m4a", "caf", "flac", "ogg" };
    if (video.contains(extension))
        return MediaType::video;
    if (audio.contains(extension))
        return MediaType::audio;
    return MediaType::unknown;
}

MediaFile MediaFile::fromPath(const QString& path)
{
    const QFileInfo info(path);
    MediaFile file;
    file.id = QUuid::createUuid();
    file.url = path;
    file.name = info.fileName();
    file.fileExtension = info.suffix().toLower();
    // "." alone, or a leading dot without another, is a name without extension.
    if (file.name.startsWith(QLatin1Char('.')) && file.name.count(QLatin1Char('.')) == 1)
        file.fileExtension.clear();

    struct stat status {
    };
    // errno is copied at once, before building the message can overwrite it.
    if (::stat(QFile::encodeName(path).constData(), &status) != 0) {
        const int code = errno;
        throw platform::media::MediaException({ platform::media::kPosixErrorDomain, code,
            QStringLiteral("The file “%1” couldn’t be opened: %2")
                .arg(file.name, QString::fromLocal8Bit(std::strerror(code))),
            path });
    }
    // A directory or device gets size 0 and is refused as empty.
    file.fileSize = S_ISREG(status.st_mode) ? int64_t(status.st_size) : 0;
    if (file.fileSize <= 0)
        throw MediaFileError(MediaFileError::Kind::emptyFile);
    file.mediaType = mediaTypeForExtension(file.fileExtension);
    return file;
}

MediaFile MediaFile::analyze(const MediaFile& file)
{
    const std::shared_ptr<const Asset> asset = Asset::open(file.url);

    // The media type is re-derived from the tracks, so a .mp4 holding only audio becomes audio and
    // a file with neither becomes unknown.
    MediaFile analysed;
    analysed.id = file.id;
    analysed.url = file.url;
    analysed.name = file.name;
    analysed.fileExtension = file.fileExtension;
    analysed.fileSize = file.fileSize;
    const double seconds = asset->duration().seconds();
    // An indefinite or invalid duration is non-finite and leaves duration absent.
    if (std::isfinite(seconds))
        analysed.duration = seconds;

    const std::vector<platform::media::AssetTrack> videoTracks = asset->tracks(TrackKind::Video);
    const std::vector<platform::media::AssetTrack> audioTracks = asset->tracks(TrackKind::Audio);
    analysed.mediaType = !videoTracks.empty() ? MediaType::video
        : !audioTracks.empty()                ? MediaType::audio
                                              : MediaType::unknown;

    std::vector<VideoStream> videoStreams;
    // Each index counts among tracks of its own kind, from 0; a throw from any track abandons the
    // whole analysis.
    for (size_t i = 0; i < videoTracks.size(); ++i)
        videoStreams.push_back(VideoStream::fromTrack(*asset, videoTracks[i], int(i)));
    std::vector<AudioStream> audioStreams;
    for (size_t i = 0; i < audioTracks.size(); ++i)
        audioStreams.push_back(AudioStream::fromTrack(audioTracks[i], int(i)));

    // Resolution, frame rate and bit rate come from the first video stream only; an audio-only
    // file leaves them absent.
    if (!videoStreams.empty()) {
        analysed.resolution = videoStreams.front().resolution;
        analysed.frameRate = videoStreams.front().frameRate;
        analysed.bitrate = videoStreams.front().bitrate;
    }
    // Both stream lists are set even when empty, which tells an analysed record from one fresh
    // from fromPath.
    analysed.videoStreams = std::move(videoStreams);
    analysed.audioStreams = std::move(audioStreams);
    return analysed;
}

QFuture<MediaFile> MediaFile::analyzeAsync(const MediaFile& file)
{
    // The record is captured by value, so the caller's copy need not outlive the task.
    return QtConcurrent::run([file] { return analyze(file); });
}

QString MediaFile::nameWithoutExtension() const
{
    if (fileExtension.isEmpty())
        return name;
    // Drops the extension and its dot: "clip.mp4" has 8 characters, 8 − 3 − 1 = 4, giving "clip".
    return name.left(name.size() - fileExtension.size() - 1);
}

QString MediaFile::formattedFileSize() const
{
    return formatByteCount(fileSize);
}

std::optional<QString> MediaFile::formattedDuration() const
{
    if (!duration)
        return std::nullopt;
    return formatPositionalDuration(*duration);
}

std::optional<VideoStream> MediaFile::primaryVideoStream() const
{
    if (!hasVideoStreams())
        return std::nullopt;
    return videoStreams->front();
}

std::optional<AudioStream> MediaFile::primaryAudioStream() const
{
    if (!hasAudioStreams())
        return std::nullopt;
    return audioStreams->front();
}

QString formatByteCount(int64_t bytes)
{
    if (bytes == 0)
        return QStringLiteral("Zero KB");
    const int64_t magnitude = bytes < 0 ? -bytes : bytes;
    if (magnitude == 1)
        return QStringLiteral("%1 byte").arg(bytes);
    if (magnitude < 1000)
        return QStringLiteral("%1 bytes").arg(bytes);
    static const char* const units[] = { "KB", "MB", "GB", "TB", "PB", "EB" };
    // Example: 1,234,567 bytes is 1234.567 KB, at least 999.5, so 1.234567 MB, printed with one
    // decimal as "1.2 MB".
    double value = double(bytes) / 1000.0;
    int unit = 0;
    // Moving up from 999.5 keeps rounding from showing "1000 KB": 999,600 bytes becomes 0.9996 MB,
    // printed "1.0" and trimmed to "1 MB". Exabytes are the last unit.
    while (std::fabs(value) >= 999.5 && unit < 5) {
        value /= 1000.0;
        ++unit;
    }
    // Kilobytes whole, megabytes to one decimal, larger units to two; no trailing zeros.
    const int decimals = unit == 0 ? 0 : unit == 1 ? 1 : 2;
    QString number = QString::number(value, 'f', decimals);
    // Trimming only after a point keeps whole numbers such as "100 KB" intact.
    if (number.contains(QLatin1Char('.'))) {
        while (number.endsWith(QLatin1Char('0')))
            number.chop(1);
        if (number.endsWith(QLatin1Char('.')))
            number.chop(1);
    }
    return number + QLatin1Char(' ') + QLatin1String(units[unit]);
}

std::optional<QString> formatPositionalDuration(double seconds)
{
    if (!std::isfinite(seconds) || seconds < 0)
        return std::nullopt;
    // Rounds to whole seconds first: 3725.6 s becomes 3726, printed 1:02:06; hours grow past two
    // digits unpadded.
    const auto total = static_cast<int64_t>(std::llround(seconds));
    return QStringLiteral("%1:%2:%3")
        .arg(total / 3600)
        .arg((total / 60) % 60, 2, 10, QLatin1Char('0'))
        .arg(total % 60, 2, 10, QLatin1Char('0'));
}

// Hashes a subset of fields; records equal under operator== still hash equally.
std::size_t qHash(const MediaFile& file, std::size_t seed)
{
    std::size_t hash = qHash(file.id, seed);
    hash = detail::combineHash(hash, qHash(file.url));
    hash = detail::combineHash(hash, std::size_t(file.fileSize));
    return detail::combineHash(hash, std::size_t(file.mediaType));
}

} // namespace ConversionEngine
