/*
 * Runs the file side of one video conversion: opens the input as an asset, refuses an input
 * without a video track, settles the CRF from the quality mode and hands the asset to the
 * asset-writer pipeline. Each failure raised here stops the tracker with its reason before
 * throwing, so the status shows why the run ended.
 */
#include "ConversionEngine/video/VideoConversionJob.h"

#include "ConversionEngine/errors/ConversionError.h"
#include "ConversionEngine/errors/ErrorHandler.h"
#include "platform/foundation/Console.h"
#include "platform/media/Asset.h"
#include "platform/media/MediaError.h"
#include "platform/media/MediaInput.h"

namespace ConversionEngine
{

using platform::foundation::Console;

int settleCrf(const QualityMode& qualityMode)
{
    if (qualityMode.kind() == QualityMode::Kind::constant) {
        Console::line(QStringLiteral("🎯 Starting conversion with AssetWriter (CRF ")
            + QString::number(qualityMode.crf()) + QStringLiteral(")"));
        return qualityMode.crf();
    }
    Console::line(
        QStringLiteral("⚠️ Non-CRF mode requested - defaulting to AssetWriter with CRF 23"));
    return 23;
}

void runVideoConversion(const VideoConversionRequest& request, EnhancedProgressTracker& tracker)
{
    tracker.updateProgress(0.05, QStringLiteral("Loading video file..."), ConversionPhase::loading);
    std::shared_ptr<const platform::media::Asset> asset;
    try {
        asset = platform::media::Asset::open(request.inputPath);
    } catch (const platform::media::MediaException& error) {
        // A pipe, device or socket is refused unopened: the same refusal,
        // with the same advice, as the audio conversion gives it.
        if (!platform::media::isSpecialFile(request.inputPath))
            throw;
        // Stopping the tracker here gives the status line the reason before the engine's
        // validation error replaces the media one.
        tracker.stopTracking(QStringLiteral("Failed to validate file structure"));
        throw ErrorHandler::sourceValidationFailed(request.inputPath, error.error().description);
    }

    tracker.updateProgress(
        0.1, QStringLiteral("Analyzing video properties..."), ConversionPhase::analyzing);
    // Only the presence of a first video track is tested; an audio-only file stops here at 0.1
    // progress.
    if (!asset->firstTrack(platform::media::TrackKind::Video)) {
        const QString reason = QStringLiteral("No video tracks found in input file");
        tracker.stopTracking(reason);
        throw ConversionError::invalidFileStructure(reason);
    }
    tracker.updateProgress(
        0.15, QStringLiteral("Video analysis complete"), ConversionPhase::analyzing);

    const int crf = settleCrf(request.settings.qualityMode);
    // The pipeline is a temporary bound to the same tracker; whatever it throws leaves this
    // function unchanged.
    AssetWriterPipeline(tracker).convertWithAssetWriter(asset, request, crf);
}

} // namespace ConversionEngine
