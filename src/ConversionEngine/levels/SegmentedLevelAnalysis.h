#pragma once

#include "ConversionEngine/levels/IntegratedLoudnessAnalyzer.h"
#include "ConversionEngine/levels/PeakLevelMeter.h"
#include "platform/media/Asset.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace ConversionEngine
{

// The level measurements of a long PCM track, split into consecutive
// segments that readers of their own measure at the same time (on the
// LevelAnalysisPool), merged in order into the result of one pass.
//
// Each segment starts on a whole sample of the measured timeline that is
// also a whole sample of the track (and, for the loudness, a sub-block
// boundary), and is read from half a second earlier: the K-weighting filters
// and the resampler settle on that pre-roll, so the segment's samples and
// sub-block powers are those of one pass. A read error, or a segment that
// ends before its end, ends the measurement there with what was gathered,
// as in one pass; the segments after it do not count.
//
// Both return nothing when the track is not measured in segments (not PCM,
// no known duration, too short, no free thread) or when a segment's first
// samples do not come at the exact place asked for: the caller then measures
// in one pass.
namespace SegmentedLevelAnalysis
{

using StopFlag = const std::atomic<bool>*;

struct Segment {
    int64_t prerollStart = 0; // where its reader starts, in measured frames
    int64_t start = 0; // its first measured frame
    int64_t end = -1; // past its last frame; −1: to the end of the track
};

// Segments of at least `minimumFrames` over `totalFrames`, each start a
// multiple of `alignment`, at most `maximumCount`; the last runs to the end
// of the track. One segment when the track is too short to split.
std::vector<Segment> plan(int64_t totalFrames, int64_t alignment, int64_t minimumFrames,
    int64_t prerollFrames, int maximumCount);

// The segments are at least this long, so that the pre-roll stays a small
// part of the work; tests make them shorter.
inline constexpr double defaultMinimumSegmentSeconds = 10.0;

std::optional<IntegratedLoudnessAnalyzer::Result> measureLoudness(
    const std::shared_ptr<const platform::media::Asset>& asset,
    const platform::media::AssetTrack& track, StopFlag stopRequested,
    double minimumSegmentSeconds = defaultMinimumSegmentSeconds);

// The peak at `sampleRate` (0: the track's own).
std::optional<PeakLevelMeter::Level> measurePeak(
    const std::shared_ptr<const platform::media::Asset>& asset,
    const platform::media::AssetTrack& track, int sampleRate, StopFlag stopRequested,
    double minimumSegmentSeconds = defaultMinimumSegmentSeconds);

} // namespace SegmentedLevelAnalysis

} // namespace ConversionEngine
