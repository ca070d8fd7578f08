#pragma once

#include "platform/media/AssetReader.h"
#include "platform/media/MediaInput.h"
#include "platform/media/SampleBufferReader.h"
#include "platform/media/TimestampContinuity.h"

#include <QString>

#include <deque>
#include <map>
#include <mutex>

namespace platform::media
{

// The demuxer that every output of one AssetReader shares. Packets of a stream
// whose output is not asking right now wait in that stream's queue; packets
// of streams nobody reads are dropped. All members are used under `mutex`.
class ReaderSession
{
public:
    ReaderSession(const QString& path, MediaInput input);

    std::mutex mutex;

    const QString& path() const { return path_; }
    AVFormatContext* context() const { return input_.context.get(); }
    const MediaInput& input() const { return input_; }

    AssetReaderStatus status() const { return status_; }
    const std::optional<MediaError>& error() const { return error_; }
    const std::optional<CutShortSource>& cutShort() const { return cutShort_; }
    bool isReading() const { return status_ == AssetReaderStatus::Reading; }

    void addStream(int streamIndex);
    // The part of the timeline to read (AssetReader::setTimeRange).
    void setTimeRange(MediaTime start, MediaTime duration);
    MediaTime rangeStart() const { return rangeStart_; }
    MediaTime rangeDuration() const { return rangeDuration_; }
    // Before reading: moves the demuxer to the range's start, on the timeline
    // of `streamIndex`. Nothing when the range starts at 0.
    void seekToRangeStart(int streamIndex);
    bool hasStream(int streamIndex) const { return streams_.count(streamIndex) != 0; }
    void start(int outputCount);
    void fail(MediaError error);
    void cancel();
    // One output has handed out its last buffer.
    void outputFinished();

    // The next packet of `streamIndex`, or nullptr when the file has no more
    // (or reading failed or was cancelled: see status()).
    PacketPtr nextPacket(int streamIndex);

    MediaError errorFor(int code, const QString& description) const;

private:
    struct StreamState {
        std::deque<PacketPtr> queue;
        int64_t queuedBytes = 0;
        double readEndSeconds = 0; // end of the last packet read, on the file's timeline
        bool sawPacket = false;
        bool lastPacketCorrupt = false; // as the demuxer flags one it ended early
        bool lastPacketWholeBlocks = false; // a whole number of the stream's blocks
    };

    void noteRead(const AVPacket& packet);
    void checkEndOfData();
    std::optional<QString> endsEarly(int streamIndex, const StreamState& state) const;
    // Where the last packet read ends, from the file's start (0 when none was read).
    double secondsRead() const;

    QString path_;
    MediaInput input_;
    TimestampContinuity continuity_;
    std::map<int, StreamState> streams_;
    AssetReaderStatus status_ = AssetReaderStatus::Unknown;
    std::optional<MediaError> error_;
    std::optional<CutShortSource> cutShort_;
    int activeOutputs_ = 0;
    bool demuxerAtEnd_ = false;
    MediaTime rangeStart_ = MediaTime::zero();
    MediaTime rangeDuration_;
};

// For tests that need a reader blocked in a read, as on a dead network mount:
// `hook` is called on the reading thread before each packet is read from a
// file. The program never sets one.
void setPacketReadHookForTesting(void (*hook)());

} // namespace platform::media
