/*
 * Opens a media file, reads its first audio track as interleaved 32-bit float, and feeds the
 * buffers to either a peak meter or an integrated-loudness analyzer. Both analyses go through the
 * same steps in the same order: open the asset, find the audio track, build a reader, check and
 * add the track output, start reading, then pull buffers through a source closure. measureGains
 * chooses the analysis from the target's kind and turns the measured value into AudioLevelGains.
 * The loudness analysis runs on the global thread pool while the caller blocks on the result.
 */
#include "ConversionEngine/AudioLevelAnalysis.h"

#include "ConversionEngine/ConversionError.h"
#include "platform/media/Asset.h"
#include "platform/media/AssetReader.h"
#include "platform/media/AssetReaderTrackOutput.h"

#include <QThreadPool>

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
    AudioReadSettings settings;
    // Only the sample format is set here; both analyses read their buffers with these settings.
    settings.sampleFormat = SampleFormat::Float32;
    return settings;
}

// The output's buffers for as long as the reader is reading.
SampleBufferSource sourceOf(AssetReaderOutput& output)
{
    // The closure holds the output by reference. It is safe only because each caller uses it
    // inside the measure or analyze call, while its own output and reader are still alive.
    return [&output]() -> std::optional<SampleBuffer> {
        // Once the reader leaves the Reading state, the source returns an empty optional, and the
        // consumer treats that as the end of the buffers.
        if (output.status() != AssetReaderStatus::Reading)
            return std::nullopt;
        return output.copyNextSampleBuffer();
    };
}

// Being noreturn lets the loudness path use this in place of a throw statement. Loudness failures
// then reach callers as MediaException, the same type that reader errors use.
[[noreturn]] void throwLoudnessError(IntegratedLoudnessAnalyzer::ErrorCode code)
{
    throw MediaException(IntegratedLoudnessAnalyzer::error(code));
}

} // namespace

PeakLevelMeter::Level analyzePeakLevel(const QString& path)
{
    const std::shared_ptr<const Asset> asset = Asset::open(path);
    const std::optional<platform::media::AssetTrack> track = asset->firstTrack(TrackKind::Audio);
    if (!track)
        throw ConversionError::invalidFileStructure(
            QStringLiteral("No audio track found for dBFS analysis"));
    AssetReader reader(asset);
    auto output = AssetReaderTrackOutput::audio(*track, floatReadSettings());
    // canAddOutput is checked before addOutput, so a refused output becomes a conversion error
    // instead of being added.
    if (!reader.canAddOutput(*output))
        throw ConversionError::conversionFailed(
            QStringLiteral("Cannot add reader output for dBFS analysis"));
    reader.addOutput(output);
    if (!reader.startReading())
        throw ConversionError::conversionFailed(
            QStringLiteral("Failed to start reading for dBFS analysis"));
    return PeakLevelMeter::measure(sourceOf(*output));
}

IntegratedLoudnessAnalyzer::Result analyzeIntegratedLoudness(const QString& path)
{
    using ErrorCode = IntegratedLoudnessAnalyzer::ErrorCode;
    const std::shared_ptr<const Asset> asset = Asset::open(path);
    const std::optional<platform::media::AssetTrack> track = asset->firstTrack(TrackKind::Audio);
    if (!track)
        throwLoudnessError(ErrorCode::noAudioTrack);
    AssetReader reader(asset);
    auto output = AssetReaderTrackOutput::audio(*track, floatReadSettings());
    if (!reader.canAddOutput(*output))
        throwLoudnessError(ErrorCode::cannotAddReaderOutput);
    reader.addOutput(output);
    if (!reader.startReading()) {
        // The reader's own error is preferred when it reports one; the generic
        // failedToStartReading code is used only when it reports none.
        if (std::optional<platform::media::MediaError> error = reader.error())
            throw MediaException(*error);
        throwLoudnessError(ErrorCode::failedToStartReading);
    }
    return IntegratedLoudnessAnalyzer::analyze(sourceOf(*output));
}

IntegratedLoudnessAnalyzer::Result analyzeIntegratedLoudnessInBackground(const QString& path)
{
    // A std::future rather than a QFuture: waiting on a QFuture may run a
    // task that has not started yet on the waiting thread itself.
    auto task = std::make_shared<std::packaged_task<IntegratedLoudnessAnalyzer::Result()>>(
        [path] { return analyzeIntegratedLoudness(path); });
    // The packaged_task is held by a shared_ptr so the pool's lambda can be copied. An exception
    // thrown by analyzeIntegratedLoudness is stored in this future.
    std::future<IntegratedLoudnessAnalyzer::Result> result = task->get_future();
    QThreadPool::globalInstance()->start([task] { (*task)(); });
    // This blocks until a pool thread has run the task, and it rethrows on this thread any
    // exception that the task raised.
    return result.get();
}

AudioLevelGains measureGains(const QString& path, const AudioLevelTarget& target)
{
    switch (target.kind()) {
    case AudioLevelTarget::Kind::dbFS:
        // Example: a target of -1 dBFS with a measured peak of -7 gives a gain of 10^(6/20), about
        // 2.0.
        return AudioLevelGains::forPeak(target.value(), analyzePeakLevel(path).peakLevelDBFS);
    case AudioLevelTarget::Kind::integratedLUFS:
        return AudioLevelGains::forLoudness(
            target.value(), analyzeIntegratedLoudnessInBackground(path));
    case AudioLevelTarget::Kind::none:
        break;
    }
    // Kind none yields a default-constructed AudioLevelGains, the same value forLoudness returns
    // when no block passes the gate.
    return {};
}

} // namespace ConversionEngine::AudioLevelAnalysis
