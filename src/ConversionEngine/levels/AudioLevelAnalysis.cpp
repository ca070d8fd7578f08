/*
 * Measures the peak level or integrated loudness of an asset's first audio track, and turns a
 * level target into gains. Each measurement first offers the track to SegmentedLevelAnalysis. When
 * that yields nothing, it reads the whole track once as 32-bit float through an AssetReader and
 * feeds a pull source to the meter or analyzer. A shared stop flag ends that source early, and
 * unlessStopped then reports cancelled instead of the partial result or whatever failure it
 * caused. Loudness measured for gains runs on the level pool when a thread is free, and otherwise
 * on the calling thread.
 */
#include "ConversionEngine/levels/AudioLevelAnalysis.h"

#include "ConversionEngine/errors/ConversionError.h"
#include "ConversionEngine/levels/LevelAnalysisPool.h"
#include "ConversionEngine/levels/SegmentedLevelAnalysis.h"
#include "ConversionEngine/source/SourceSampleRate.h"
#include "platform/media/Asset.h"
#include "platform/media/AssetReader.h"
#include "platform/media/AssetReaderTrackOutput.h"

#include <future>

namespace ConversionEngine::AudioLevelAnalysis
{

using platform::media::Asset;
using platform::media::AssetReader;
using platform::media::AssetReaderOutput;
using platform::media::AssetReaderStatus;
using platform::media::AssetReaderTrackOutput;
using platform::media::AudioReadSettings;
using platform::media::MediaException;
using platform::media::SampleBuffer;
using platform::media::SampleFormat;
using platform::media::TrackKind;

namespace
{

// Interleaved 32-bit float at the track's own rate and channel count.
AudioReadSettings floatReadSettings()
{
    // Only the sample format is set. Rate and channel count stay at the track's own unless a
    // caller overrides them, as the peak path does with its sampleRate.
    AudioReadSettings settings;
    settings.sampleFormat = SampleFormat::Float32;
    return settings;
}

// The output's buffers for as long as the reader is reading and no stop was asked.
SampleBufferSource sourceOf(AssetReaderOutput& output, StopFlag stopRequested)
{
    // Captures the output by reference, so the source must not be pulled after its reader and
    // output are gone; each measurement below consumes it inside the same lambda. Returning
    // nullopt is how the meter learns the track has ended, so to the meter a stop looks like a
    // short track.
    return [&output, stopRequested]() -> std::optional<SampleBuffer> {
        if (output.status() != AssetReaderStatus::Reading
            || (stopRequested && stopRequested->load()))
            return std::nullopt;
        return output.copyNextSampleBuffer();
    };
}

// Runs `measure`; a measurement cut short by a stop is no measurement, and
// whatever it made of the missing rest (no samples, say) is not the reason.
template <typename Measure> auto unlessStopped(StopFlag stopRequested, Measure measure)
{
    // A null flag means no stop can ever be asked for.
    auto stopped = [stopRequested] { return stopRequested && stopRequested->load(); };
    try {
        auto result = measure();
        // Checked after a normal return as well, because a stopped source simply ends early and
        // the meter would return a level for only part of the track.
        if (stopped())
            throw ConversionError::cancelled();
        return result;
    } catch (...) {
        if (stopped())
            throw ConversionError::cancelled();
        // When no stop was asked for, the original exception propagates unchanged.
        throw;
    }
}

[[noreturn]] void throwLoudnessError(IntegratedLoudnessAnalyzer::ErrorCode code)
{
    // Loudness failures are raised as MediaException, which ErrorHandler::handleAVError unwraps to
    // their MediaError.
    throw MediaException(IntegratedLoudnessAnalyzer::error(code));
}

} // namespace

PeakLevelMeter::Level analyzePeakLevel(
    const std::shared_ptr<const Asset>& asset, StopFlag stopRequested, int sampleRate)
{
    const std::optional<platform::media::AssetTrack> track = asset->firstTrack(TrackKind::Audio);
    if (!track)
        throw ConversionError::invalidFileStructure(
            QStringLiteral("No audio track found for dBFS analysis"));
    // Runs before any reading and outside unlessStopped, so anything it throws is never turned
    // into cancelled.
    SourceSampleRate::check(*track);
    return unlessStopped(stopRequested, [&] {
        // A long PCM track is measured in segments at once; others, or one
        // whose samples cannot be placed exactly, in one pass.
        if (auto level
            = SegmentedLevelAnalysis::measurePeak(asset, *track, sampleRate, stopRequested))
            return *level;
        // Reached only when the segmented measurement returned nothing.
        AssetReader reader(asset);
        AudioReadSettings settings = floatReadSettings();
        // The track is read at the caller's sampleRate, the same rate handed to the segmented
        // measurement above.
        settings.sampleRate = sampleRate;
        auto output = AssetReaderTrackOutput::audio(*track, settings);
        // Reader setup failures in the peak path become conversionFailed, whereas the loudness
        // path below uses the analyzer's own error codes.
        if (!reader.canAddOutput(*output))
            throw ConversionError::conversionFailed(
                QStringLiteral("Cannot add reader output for dBFS analysis"));
        reader.addOutput(output);
        if (!reader.startReading())
            throw ConversionError::conversionFailed(
                QStringLiteral("Failed to start reading for dBFS analysis"));
        return PeakLevelMeter::measure(sourceOf(*output, stopRequested));
    });
}

PeakLevelMeter::Level analyzePeakLevel(const QString& path, StopFlag stopRequested, int sampleRate)
{
    return analyzePeakLevel(Asset::open(path), stopRequested, sampleRate);
}

IntegratedLoudnessAnalyzer::Result analyzeIntegratedLoudness(
    const std::shared_ptr<const Asset>& asset, StopFlag stopRequested)
{
    using ErrorCode = IntegratedLoudnessAnalyzer::ErrorCode;
    const std::optional<platform::media::AssetTrack> track = asset->firstTrack(TrackKind::Audio);
    if (!track)
        throwLoudnessError(ErrorCode::noAudioTrack);
    SourceSampleRate::check(*track);
    return unlessStopped(stopRequested, [&] {
        if (auto result = SegmentedLevelAnalysis::measureLoudness(asset, *track, stopRequested))
            return *result;
        AssetReader reader(asset);
        auto output = AssetReaderTrackOutput::audio(*track, floatReadSettings());
        if (!reader.canAddOutput(*output))
            throwLoudnessError(ErrorCode::cannotAddReaderOutput);
        reader.addOutput(output);
        if (!reader.startReading()) {
            // The reader's own error, when it has one, is thrown in place of the generic
            // failedToStartReading.
            if (std::optional<platform::media::MediaError> error = reader.error())
                throw MediaException(*error);
            throwLoudnessError(ErrorCode::failedToStartReading);
        }
        return IntegratedLoudnessAnalyzer::analyze(sourceOf(*output, stopRequested));
    });
}

IntegratedLoudnessAnalyzer::Result analyzeIntegratedLoudness(
    const QString& path, StopFlag stopRequested)
{
    return analyzeIntegratedLoudness(Asset::open(path), stopRequested);
}

IntegratedLoudnessAnalyzer::Result analyzeIntegratedLoudnessInBackground(
    const std::shared_ptr<const Asset>& asset, StopFlag stopRequested)
{
    // On a thread of the level pool, never queued on the global pool: work
    // queued there (a drop's thousands of metadata readings) would go first.
    // With every level thread taken (another converter is measuring), the
    // waiting thread measures itself rather than queue behind them.
    auto task = std::make_shared<std::packaged_task<IntegratedLoudnessAnalyzer::Result()>>(
        [asset, stopRequested] { return analyzeIntegratedLoudness(asset, stopRequested); });
    // The future is taken before the task can start on either thread.
    std::future<IntegratedLoudnessAnalyzer::Result> result = task->get_future();
    // The task is held by shared_ptr, so the pool's copy of the closure keeps it alive. When no
    // level thread is free, the task runs here, synchronously.
    if (!LevelAnalysisPool::tryStart([task] { (*task)(); }))
        (*task)();
    // Blocks until the task finishes, and rethrows anything it threw, cancelled included.
    return result.get();
}

AudioLevelGains measureGains(const std::shared_ptr<const Asset>& asset,
    const AudioLevelTarget& target, StopFlag stopRequested, int outputSampleRate)
{
    switch (target.kind()) {
    case AudioLevelTarget::Kind::dbFS:
        return AudioLevelGains::forPeak(
            target.value(), analyzePeakLevel(asset, stopRequested, outputSampleRate).peakLevelDBFS);
    case AudioLevelTarget::Kind::integratedLUFS:
        return AudioLevelGains::forLoudness(
            target.value(), analyzeIntegratedLoudnessInBackground(asset, stopRequested));
    case AudioLevelTarget::Kind::none:
        break;
    }
    // none, or any value outside the listed kinds, gives default-constructed gains.
    return {};
}

AudioLevelGains measureGains(const QString& path, const AudioLevelTarget& target,
    StopFlag stopRequested, int outputSampleRate)
{
    // Tested before opening, so a target of none never opens the file.
    if (target.kind() == AudioLevelTarget::Kind::none)
        return {};
    return measureGains(Asset::open(path), target, stopRequested, outputSampleRate);
}

} // namespace ConversionEngine::AudioLevelAnalysis
