#pragma once

#include "ConversionEngine/levels/AudioLevelGains.h"
#include "ConversionEngine/metadata/PendingMetadata.h"
#include "ConversionEngine/progress/EnhancedProgressTracker.h"
#include "ConversionEngine/settings/DeinterlacingSettings.h"
#include "ConversionEngine/settings/VideoConversionSettings.h"
#include "ConversionEngine/video/FrameRateDecision.h"
#include "ConversionEngine/video/OutputColour.h"
#include "ConversionEngine/video/OutputFields.h"
#include "ConversionEngine/video/SampleFeedLoop.h"
#include "ConversionEngine/video/VideoOutputSettings.h"
#include "ConversionEngine/video/VideoSoundPlan.h"
#include "platform/media/Asset.h"
#include "platform/media/AssetReader.h"
#include "platform/media/AssetReaderTrackOutput.h"
#include "platform/media/AssetWriter.h"

#include <QString>

#include <atomic>
#include <memory>
#include <optional>

namespace ConversionEngine
{

// What one video conversion is asked to do.
struct VideoConversionRequest {
    QString inputPath;
    QString outputPath;
    VideoConversionSettings settings;
    // The editor's metadata for the input, read before the work started.
    PendingMetadataSnapshot pendingMetadata;
    // Set when the converter is going away: the work ends at the next frame
    // and its output is deleted. Optional; outlives the work.
    const std::atomic<bool>* stopRequested = nullptr;
    // How to treat the input's interlaced pictures; none leaves them as decoded.
    std::optional<DeinterlacingSettings> deinterlacing;
};

// Writes one video output from an opened asset: a writer with a video input
// built from the output settings and, when the source has sound, an input
// that encodes it as chosen (with the level target's gain) or copies it;
// the metadata step; a reader whose video output delivers frames already in
// the encoder's pixel format and size; then one feeding loop until both
// streams run dry, the writer's finish, the final status and the creation
// date. Runs on the converter's worker; reaches the tracker only through its
// thread-safe calls, which are queued to the GUI thread.
//
// Any failure throws (ConversionError, or the media layer's MediaException
// where the file itself cannot be opened, created or read), and the output
// this call created is deleted: an output is either complete or absent.
class AssetWriterPipeline
{
public:
    explicit AssetWriterPipeline(EnhancedProgressTracker& tracker);
    ~AssetWriterPipeline();

    void convertWithAssetWriter(std::shared_ptr<const platform::media::Asset> asset,
        const VideoConversionRequest& request, int crf);

private:
    void prepare(const VideoConversionRequest& request, int crf);
    void addVideoInput(const VideoConversionRequest& request, int crf);
    void addAudioInput(const VideoConversionRequest& request);
    void analyzeLevels();
    void applyMetadata(const VideoConversionRequest& request);
    void startWriting();
    void startReading(const VideoConversionRequest& request);
    void feed();
    void finish(const QString& outputPath);
    void progressUpdate(double value, const QString& message, ConversionPhase phase);

    EnhancedProgressTracker& tracker_;
    std::shared_ptr<const platform::media::Asset> asset_;
    std::unique_ptr<platform::media::AssetWriter> writer_;
    platform::media::AssetWriterInput* videoInput_ = nullptr;
    platform::media::AssetWriterInput* audioInput_ = nullptr;
    std::optional<platform::media::AssetTrack> videoTrack_;
    std::optional<platform::media::AssetTrack> audioTrack_;
    VideoOutputSettings outputSettings_;
    OutputColour colour_;
    // Declared by the track, else as its first decoded pictures are flagged.
    platform::media::FieldOrder sourceFields_ = platform::media::FieldOrder::Unknown;
    OutputFields fields_;
    AVPixelFormat videoPixelFormat_ = AV_PIX_FMT_NONE; // what the reader delivers
    VideoSoundPlan soundPlan_;
    AudioLevelGains gains_;
    VideoFrameRate frameRate_ = VideoFrameRate::source;
    FrameRateMode frameRateMode_ = FrameRateMode::keepSource;
    std::unique_ptr<platform::media::AssetReader> reader_;
    std::shared_ptr<platform::media::AssetReaderTrackOutput> videoOutput_;
    std::shared_ptr<platform::media::AssetReaderTrackOutput> audioOutput_;
    LastStream lastStream_ = LastStream::video;
    const std::atomic<bool>* stopRequested_ = nullptr;
};

} // namespace ConversionEngine
