#pragma once

#include "ConversionEngine/levels/AudioLevelGains.h"
#include "ConversionEngine/levels/IntegratedLoudnessAnalyzer.h"
#include "ConversionEngine/levels/PeakLevelMeter.h"
#include "ConversionEngine/settings/AudioLevelTarget.h"

#include "platform/media/Asset.h"

#include <QString>

#include <atomic>
#include <memory>

namespace ConversionEngine
{

// The level measurements of an audio file before a level-processed
// conversion. Each reads the whole file once with a reader of its own, as
// 32-bit float PCM, streaming buffer by buffer. A read error part-way ends a
// measurement with what was read until then.
//
// A long PCM track is read in segments by several readers at once, on
// threads of a pool of their own, and the segments merged in order into the
// measurement of one pass (SegmentedLevelAnalysis).
//
// Each takes an optional stop flag: once it is set, the reading ends at the
// next buffer and the measurement throws ConversionError::cancelled, so a
// converter going away is not held up by a long file.
namespace AudioLevelAnalysis
{

using StopFlag = const std::atomic<bool>*;

// The loudest sample of the file's first audio track, on the calling thread.
// Throws invalidFileStructure("No audio track found for dBFS analysis"),
// conversionFailed("Cannot add reader output for dBFS analysis" / "Failed to
// start reading for dBFS analysis"), conversionFailed for samples that are
// not finite, SourceSampleRate's refusal of a track whose rate no audio file
// has, and the media layer's errors of opening the file unchanged.
// `sampleRate` is the rate the samples are measured at (0: the track's own);
// the gain stage runs at the output's rate, and a peak between the source's
// samples can surface there.
PeakLevelMeter::Level analyzePeakLevel(
    const QString& path, StopFlag stopRequested = nullptr, int sampleRate = 0);
// The same, of an asset the caller has opened already.
PeakLevelMeter::Level analyzePeakLevel(const std::shared_ptr<const platform::media::Asset>& asset,
    StopFlag stopRequested = nullptr, int sampleRate = 0);

// The integrated loudness of the file's first audio track, on the calling
// thread. Throws the analyser's errors (domain "IntegratedLoudnessAnalyzer":
// no audio track, cannot add the reader output, cannot start reading when
// the reader gives no error of its own) as platform::media::MediaException,
// the reader's own start error and the errors of opening the file unchanged,
// conversionFailed for a measurement that is not finite, and
// SourceSampleRate's refusal of a track whose rate no audio file has.
IntegratedLoudnessAnalyzer::Result analyzeIntegratedLoudness(
    const QString& path, StopFlag stopRequested = nullptr);
IntegratedLoudnessAnalyzer::Result analyzeIntegratedLoudness(
    const std::shared_ptr<const platform::media::Asset>& asset, StopFlag stopRequested = nullptr);

// analyzeIntegratedLoudness on a thread of the level pool (LevelAnalysisPool),
// which nothing but level measurements takes, so it starts at once however
// much other work is queued; on the calling thread when every level thread
// is taken. Blocks the calling (worker) thread until it is done and rethrows
// what it threw.
IntegratedLoudnessAnalyzer::Result analyzeIntegratedLoudnessInBackground(
    const std::shared_ptr<const platform::media::Asset>& asset, StopFlag stopRequested = nullptr);

// Measures what `target` asks for and returns the gains to apply: a peak
// measurement for a dBFS target, a loudness analysis in the background (on
// the level pool) for a LUFS target, nothing (both gains 1) for none.
// The peak is measured at `outputSampleRate` (0: the track's own), where the
// gain and limiter run; the loudness at the track's own rate.
AudioLevelGains measureGains(const QString& path, const AudioLevelTarget& target,
    StopFlag stopRequested = nullptr, int outputSampleRate = 0);
// The same, of an asset the caller has opened already (the converters have).
AudioLevelGains measureGains(const std::shared_ptr<const platform::media::Asset>& asset,
    const AudioLevelTarget& target, StopFlag stopRequested = nullptr, int outputSampleRate = 0);

} // namespace AudioLevelAnalysis

} // namespace ConversionEngine
