#pragma once

#include "ConversionEngine/source/AudioStream.h"
#include "ConversionEngine/source/MediaType.h"
#include "ConversionEngine/source/VideoStream.h"

#include <QFuture>
#include <QSizeF>
#include <QString>
#include <QUuid>

#include <cstdint>
#include <optional>
#include <vector>

namespace ConversionEngine
{

// One media file on disk: cheap facts from the file system first
// (fromPath), then its duration and streams once it has been opened (analyze).
struct MediaFile {
    QUuid id;
    QString url; // the file's path
    QString name; // last path component
    QString fileExtension; // lower case
    int64_t fileSize = 0;
    MediaType mediaType = MediaType::unknown;
    std::optional<double> duration; // seconds
    std::optional<std::vector<VideoStream>> videoStreams; // absent until analysed
    std::optional<std::vector<AudioStream>> audioStreams;
    std::optional<QSizeF> resolution; // of the first video stream
    std::optional<double> frameRate;
    std::optional<int64_t> bitrate;

    // From the file system only; the kind comes from the extension. Throws
    // platform::media::MediaException (a POSIX-domain error) when the file
    // cannot be examined, MediaFileError (emptyFile) when it is empty.
    static MediaFile fromPath(const QString& path);

    // Opens the file and describes its streams, one after another in track
    // order; keeps id, path, name, extension and size. Reads the file: call it
    // on a worker thread. Throws whatever opening or a stream's description throws.
    static MediaFile analyze(const MediaFile& file);
    // analyze() on a pool thread.
    static QFuture<MediaFile> analyzeAsync(const MediaFile& file);

    QString nameWithoutExtension() const;
    // "1.2 MB", "Zero KB", "532 bytes" (decimal units, as file browsers show).
    QString formattedFileSize() const;
    // "0:01:05"; absent without a duration.
    std::optional<QString> formattedDuration() const;
    bool hasVideoStreams() const { return videoStreams && !videoStreams->empty(); }
    bool hasAudioStreams() const { return audioStreams && !audioStreams->empty(); }
    std::optional<VideoStream> primaryVideoStream() const;
    std::optional<AudioStream> primaryAudioStream() const;

    bool operator==(const MediaFile&) const = default;
};

std::size_t qHash(const MediaFile& file, std::size_t seed = 0);

// The kind a file extension (lower case) stands for before the file is opened.
MediaType mediaTypeForExtension(const QString& extension);

// Foundation-style byte counts: decimal units, no fraction below a megabyte.
QString formatByteCount(int64_t bytes);
// "H:MM:SS", hours unpadded, minutes and seconds padded to two digits.
std::optional<QString> formatPositionalDuration(double seconds);

} // namespace ConversionEngine
