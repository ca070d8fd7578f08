#pragma once

#include "platform/media/ReadSettings.h"
#include "platform/media/TrackDecoder.h"
#include "platform/media/UnsoundSamples.h"

extern "C" {
#include <libavutil/channel_layout.h>
}

namespace platform::media
{

// Decodes an audio stream and resamples it to interleaved PCM at the rate and
// channel layout asked for. Each buffer carries its frame's own time on the
// file's timeline; between jumps the times count the samples handed out.
// Samples that cannot be sound are written as silence as each frame is
// decoded, before the resampler (UnsoundSamples).
//
// A buffer holds at most maxBufferBytes: a frame that resamples into more
// (a low rate read at a high one, with many channels) comes out in several
// buffers in a row, so that no reader holds more than that at once.
class AudioTrackDecoder : public TrackDecoder
{
public:
    static constexpr size_t maxBufferBytes = size_t(4) << 20;

    AudioTrackDecoder(int streamIndex, AudioReadSettings settings);
    ~AudioTrackDecoder() override;

    std::optional<MediaError> open(ReaderSession& session) override;
    std::optional<SampleBuffer> next(ReaderSession& session) override;

private:
    bool configureResampler(ReaderSession& session, const AVFrame& frame);
    // What convert() is given: a decoded frame, nothing more but what the
    // resampler keeps, or the end of the stream (and so its tail too).
    enum class Input { frame, kept, end };
    std::optional<SampleBuffer> convert(ReaderSession& session, const AVFrame* frame, Input input);
    // Moves the running position to the frame's own time when it jumped.
    void placeFrame(ReaderSession& session, const AVFrame& frame);
    MediaTime frameTime(ReaderSession& session, const AVFrame& frame) const;

    int streamIndex_;
    AudioReadSettings settings_;
    AudioBufferFormat format_;
    AVChannelLayout outputLayout_ {};
    CodecContextPtr codec_;
    SwrContextPtr resampler_;
    FramePtr frame_;
    // What the resampler was set up for; a change mid-stream sets it up again.
    int inputRate_ = 0;
    int inputFormat_ = -1;
    AVChannelLayout inputLayout_ {};
    int64_t nextPosition_ = AV_NOPTS_VALUE; // in output samples
    int64_t endPosition_ = AV_NOPTS_VALUE; // the container's declared end, in output samples
    // The reader's time range, in output samples: samples before its start
    // are dropped, reading ends at its end.
    int64_t rangeStart_ = 0;
    int64_t rangeEnd_ = AV_NOPTS_VALUE;
    // Set aside in frames decoded since the last buffer handed out; told on the next one.
    UnsoundSamples setAside_;
    bool draining_ = false;
    bool finished_ = false;
    // The last conversion filled its buffer and the resampler may hold more
    // of the frame: handed out before the next frame goes in.
    bool resamplerHoldsMore_ = false;
};

} // namespace platform::media
