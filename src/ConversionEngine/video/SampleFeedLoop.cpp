/*
 * Interleaves decoded video frames and sound buffers into the writer's inputs in timestamp order.
 * run loops until both streams are done, and each turn peeks the next video frame and the next
 * sound buffer. pendingAudio_ holds that buffer across turns until it is appended. The earlier of
 * the two is appended, and it is popped or cleared only after the append succeeds. Each stream's
 * input is marked finished as it runs dry, run returns the stream that ended last, and progress is
 * reported every 60 appended video frames.
 */
#include "ConversionEngine/video/SampleFeedLoop.h"

#include "ConversionEngine/errors/ConversionError.h"
#include "ConversionEngine/errors/ErrorHandler.h"
#include "platform/foundation/Console.h"

#include <algorithm>

namespace ConversionEngine
{

using platform::foundation::Console;
using platform::media::AssetReaderStatus;
using platform::media::MediaTime;
using platform::media::SampleBuffer;

namespace
{

constexpr int64_t framesPerProgressReport = 60;

} // namespace

SampleFeedLoop::SampleFeedLoop(
    Streams streams, double assetSeconds, bool upsampling, Progress progress)
    : streams_(streams)
    , assetSeconds_(assetSeconds)
    , upsampling_(upsampling)
    , progress_(std::move(progress))
{
    // Without a reader or an input there is no sound, so the audio side counts as done from the
    // start.
    audioDone_ = !streams_.audio || !streams_.audioInput;
}

bool SampleFeedLoop::appendFirstFrame(const VideoFrameFeed::Frame& frame)
{
    // The frame is restamped with its scheduled time but adds nothing to videoFrames_ and reports
    // no progress.
    SampleBuffer buffer = frame.frame;
    buffer.setPresentationTime(frame.time);
    return streams_.videoInput.append(buffer);
}

LastStream SampleFeedLoop::run()
{
    LastStream last = LastStream::video;
    while (!videoDone_ || !audioDone_) {
        // The stop is checked before any read on each turn, so a stop ends the loop within one
        // buffer.
        if (streams_.stopRequested && streams_.stopRequested->load())
            throw ConversionError::cancelled();
        const VideoFrameFeed::Frame* frame = videoDone_ ? nullptr : streams_.video.peek();
        // A stream that runs dry is finished and the loop continues, so the other stream is then
        // fed alone.
        if (!videoDone_ && !frame) {
            finishVideo();
            last = LastStream::video;
            continue;
        }
        const SampleBuffer* audio = audioDone_ ? nullptr : peekAudio();
        if (!audioDone_ && !audio) {
            finishAudio();
            last = LastStream::audio;
            continue;
        }
        // The earlier timestamp goes first; video wins a tie.
        const bool videoFirst = frame && (!audio || frame->time <= audio->presentationTime());
        if (videoFirst) {
            if (!appendVideo(*frame))
                throw AppendFailure { LastStream::video };
            // The frame is popped only after a successful append.
            streams_.video.pop();
        } else {
            // The count is raised before the append so that the failure message numbers the
            // failing buffer from 1.
            ++audioSamples_;
            if (!streams_.audioInput->append(*audio)) {
                Console::line(QStringLiteral("❌ Failed to append audio sample #")
                    + QString::number(audioSamples_));
                throw AppendFailure { LastStream::audio };
            }
            // Clearing it makes the next peekAudio read a fresh buffer.
            pendingAudio_.reset();
        }
    }
    // last holds the stream whose input was marked finished most recently.
    return last;
}

bool SampleFeedLoop::appendVideo(const VideoFrameFeed::Frame& frame)
{
    SampleBuffer buffer = frame.frame;
    buffer.setPresentationTime(frame.time);
    if (!streams_.videoInput.append(buffer)) {
        // Upsampled frames are numbered by frames appended so far; others by how many samples the
        // feed has read.
        Console::line(upsampling_ ? QStringLiteral("❌ Failed to append upsampled frame #")
                    + QString::number(videoFrames_)
                                  : QStringLiteral("❌ Failed to append video sample #")
                    + QString::number(streams_.video.samplesRead()));
        return false;
    }
    ++videoFrames_;
    // Progress goes out at 60, 120, 180 and so on appended frames.
    if (videoFrames_ % framesPerProgressReport == 0)
        reportProgress(frame.time);
    return true;
}

const SampleBuffer* SampleFeedLoop::peekAudio()
{
    // Decoded buffers that are invalid or empty are dropped and another is read. An end without
    // failure returns null, while a Failed status throws, through handleAVError when the reader
    // has an error.
    while (!pendingAudio_) {
        std::optional<SampleBuffer> sample = streams_.audio->copyNextSampleBuffer();
        if (!sample) {
            if (streams_.audio->status() == AssetReaderStatus::Failed) {
                throw streams_.audio->error()
                    ? ErrorHandler::handleAVError(*streams_.audio->error())
                    : ConversionError::conversionFailed(QStringLiteral("Reading the sound failed"));
            }
            return nullptr;
        }
        // A packet that could not be decoded leaves a gap, not a failure.
        // Copied packets pass as they are.
        if (sample->kind() == SampleBuffer::Kind::Packet) {
            pendingAudio_ = std::move(sample);
        } else if (sample->isValid() && sample->frameCount() > 0) {
            // Warnings and gain are applied once, as the buffer is read, not again when it is
            // appended.
            setAsideWarnings_.note(*sample);
            streams_.gains.apply(*sample);
            pendingAudio_ = std::move(sample);
        }
    }
    return &*pendingAudio_;
}

void SampleFeedLoop::finishVideo()
{
    streams_.videoInput.markAsFinished();
    videoDone_ = true;
}

void SampleFeedLoop::finishAudio()
{
    streams_.audioInput->markAsFinished();
    Console::line(QStringLiteral("✅ Audio processing complete - ") + QString::number(audioSamples_)
        + QStringLiteral(" samples processed"));
    audioDone_ = true;
}

void SampleFeedLoop::reportProgress(MediaTime frameTime)
{
    // A duration that is unknown or not a number counts as not positive.
    if (!progress_ || !(assetSeconds_ > 0))
        return;
    // For example, T = 100 s and t = 50 s give 0.25 + 0.325 = 0.575. The 0.9 cap only bites once t
    // passes T.
    const double value = std::min(frameTime.seconds() / assetSeconds_ * 0.65 + 0.25, 0.9);
    progress_(value,
        (upsampling_ ? QStringLiteral("Upsampling video (") : QStringLiteral("Encoding video ("))
            + QString::number(videoFrames_) + QStringLiteral(" frames)..."));
}

} // namespace ConversionEngine
