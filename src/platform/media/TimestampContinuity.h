#pragma once

extern "C" {
#include <libavformat/avformat.h>
}

#include <cstdint>
#include <map>
#include <vector>

namespace platform::media
{

// A forward step in a stream's timestamps longer than this is no dropout but
// a break in its clock (a recording joined on, a bad remux).
inline constexpr double timestampJumpLimitSeconds = 10.0;

// Recordings joined end to end (camcorder .mts/.m2ts, TV .ts) restart their
// clocks where they were joined. In a format that allows such
// discontinuities, a stream whose timestamps jump back by more than 0.1 s, or
// forward by more than 10 s, enters the next recording, and that recording's
// packets are moved to continue the timeline where the stream's previous one
// ended. All streams share the offset of each recording, so they stay in step
// with each other as they were recorded; a packet of the previous recording
// that the demuxer hands out late keeps that recording's offset. Each join is
// said on the console, as a break in a sound's clock is. Smaller
// forward jumps are dropouts and stay gaps; formats without discontinuities
// are left as they are. The console names the place of a join from the
// recording's start, as a player shows it, not by the file's clock.
class TimestampContinuity
{
public:
    explicit TimestampContinuity(const AVFormatContext* context);

    // Moves `packet` (of `stream`) onto the continued timeline.
    void mend(AVPacket& packet, const AVStream& stream);

private:
    struct StreamState {
        size_t recording = 0;
        int64_t time = 0; // the last packet's own time, AV_TIME_BASE units
        int64_t end = 0; // where it ended (its time when its duration is unknown)
        int64_t shownEnd = 0; // where its latest shown packet ends, by presentation time
    };

    bool enabled_;
    int64_t start_; // the file's start time, AV_TIME_BASE units
    std::vector<int64_t> offsets_ { 0 }; // per recording, AV_TIME_BASE units
    std::map<int, StreamState> streams_;
};

} // namespace platform::media
