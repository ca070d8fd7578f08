#pragma once

#include <cstdint>
#include <map>
#include <vector>

class QIODevice;

// A QuickTime or MP4 file's edit lists read from its boxes, for tests that
// model a player honouring them to the sample.
namespace testsupport
{

// One entry of a track's edit list ('elst'): a stretch of the movie's
// timeline that shows the track's media from `mediaTime` on.
struct QuickTimeEdit {
    int64_t segmentDuration = 0; // in the movie's time scale
    int64_t mediaTime = -1; // in the track's media time scale; -1 shows nothing (an empty edit)
    int32_t rate = 0x10000; // 16.16 fixed point; 0 holds one instant
};

// How a track of a QuickTime or MP4 file lays its media on the movie's
// timeline. A track without an edit list shows all its media from the start.
struct QuickTimeTrackTiming {
    int64_t movieTimeScale = 0; // ticks a second of the movie header ('mvhd')
    int64_t mediaTimeScale = 0; // ticks a second of the track's media header ('mdhd')
    bool hasEditList = false;
    std::vector<QuickTimeEdit> edits;
};

// The timing of every track of the file open in `file`, by track ID (the
// stream id FFmpeg's reader gives a track). Empty when the file has no movie
// header or cannot be read.
std::map<int, QuickTimeTrackTiming> readQuickTimeTrackTimings(QIODevice& file);

} // namespace testsupport
