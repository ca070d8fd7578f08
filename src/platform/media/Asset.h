#pragma once

#include "platform/media/AssetTrack.h"
#include "platform/media/MediaError.h"
#include "platform/media/MetadataItem.h"

#include <QDateTime>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace platform::media
{

// A media file, opened and probed once: its duration, its audio and video
// tracks in file order, and its metadata. Probing reads the file, so it runs
// on the calling (worker) thread, never the GUI thread. The Asset keeps no
// file open afterwards; readers open the file again for themselves.
class Asset
{
public:
    // Throws MediaException: fileFormatNotRecognized for anything that is not
    // a readable media file (empty, text, random bytes, no audio or video),
    // or a POSIX-domain error when the file cannot be opened at all.
    static std::shared_ptr<const Asset> open(const QString& path);

    const QString& path() const { return path_; }
    const QString& formatName() const { return formatName_; } // FFmpeg's demuxer name
    // Whether the format lets timestamps restart (MPEG-TS recordings joined
    // end to end): the duration then covers only the last clock's run, and
    // the readers continue the timeline across each restart.
    bool timestampsMayRestart() const { return timestampsMayRestart_; }
    int64_t fileSize() const { return fileSize_; }

    // The longest track, on a timeline that starts at 0. Invalid when the
    // file does not say and no track gives a length.
    MediaTime duration() const { return duration_; }
    // The container's start time that was subtracted to start the timeline at 0.
    MediaTime fileStartTime() const { return fileStartTime_; }
    int64_t overallBitRate() const { return overallBitRate_; }

    const std::vector<AssetTrack>& tracks() const { return tracks_; }
    std::vector<AssetTrack> tracks(TrackKind kind) const;
    std::optional<AssetTrack> firstTrack(TrackKind kind) const;
    bool hasCoverPicture() const { return hasCoverPicture_; }
    // At least one audio or video track can be decoded.
    bool isReadable() const;

    const std::vector<MetadataItem>& metadata() const { return metadata_; }
    std::vector<MetadataItem> metadata(const QString& commonKey) const;
    // The moment the recording was made, from the container's date tags.
    std::optional<QDateTime> creationDate() const;

private:
    Asset() = default;

    QString path_;
    QString formatName_;
    bool timestampsMayRestart_ = false;
    int64_t fileSize_ = 0;
    MediaTime duration_;
    MediaTime fileStartTime_ = MediaTime::zero();
    int64_t overallBitRate_ = 0;
    std::vector<AssetTrack> tracks_;
    bool hasCoverPicture_ = false;
    std::vector<MetadataItem> metadata_;
};

} // namespace platform::media
