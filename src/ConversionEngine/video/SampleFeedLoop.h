#pragma once

#include "ConversionEngine/levels/AudioLevelGains.h"
#include "ConversionEngine/source/SetAsideSampleWarnings.h"
#include "ConversionEngine/video/VideoFrameFeed.h"
#include "platform/media/AssetWriter.h"
#include "platform/media/AssetWriterInput.h"
#include "platform/media/MediaTime.h"
#include "platform/media/SampleBufferReader.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>

namespace ConversionEngine
{

// Which stream of a conversion ran dry last; it reports the final status.
enum class LastStream { video, audio };

// Thrown when an append fails; the conversion then ends with the writer's
// own error.
struct AppendFailure {
    LastStream stream;
};

// Copies the decoded video and sound into the writer until both run dry, from
// one loop on the conversion's worker: each turn appends the buffer of the
// stream whose next timestamp is earlier, so the reader's shared demuxer
// never has to hold one stream's packets for long while the other is read.
//
// Every 60 video frames it reports min(0.25 + 0.65 × t ÷ T, 0.9) with
// "Encoding video (n frames)..." ("Upsampling video (" when repeating frames)
// through `progress`, where t is the frame's time and T the asset's duration.
class SampleFeedLoop
{
public:
    using Progress = std::function<void(double value, const QString& message)>;

    struct Streams {
        VideoFrameFeed& video;
        platform::media::AssetWriterInput& videoInput;
        platform::media::SampleBufferReader* audio = nullptr; // none: no sound
        platform::media::AssetWriterInput* audioInput = nullptr;
        // When set, each turn of the loop checks it and ends with
        // ConversionError::cancelled.
        const std::atomic<bool>* stopRequested = nullptr;
        // The level target's gain, applied to each decoded sound buffer.
        AudioLevelGains gains = {};
    };

    SampleFeedLoop(Streams streams, double assetSeconds, bool upsampling, Progress progress);

    // Appends the first video frame, without counting it; false when the
    // input refused it.
    bool appendFirstFrame(const VideoFrameFeed::Frame& frame);

    // Feeds both streams to their ends and marks each input finished as its
    // stream runs dry. Throws ConversionError when reading fails or a stop
    // was requested, and AppendFailure when an append fails.
    LastStream run();

    int64_t videoFramesAppended() const { return videoFrames_; }
    int64_t audioSamplesAppended() const { return audioSamples_; }

private:
    bool appendVideo(const VideoFrameFeed::Frame& frame);
    // The next audio buffer, read when none is waiting; none at the end.
    const platform::media::SampleBuffer* peekAudio();
    void finishVideo();
    void finishAudio();
    void reportProgress(platform::media::MediaTime frameTime);

    Streams streams_;
    double assetSeconds_;
    bool upsampling_;
    Progress progress_;
    std::optional<platform::media::SampleBuffer> pendingAudio_;
    SetAsideSampleWarnings setAsideWarnings_;
    bool videoDone_ = false;
    bool audioDone_ = false;
    int64_t videoFrames_ = 0;
    int64_t audioSamples_ = 0;
};

} // namespace ConversionEngine
