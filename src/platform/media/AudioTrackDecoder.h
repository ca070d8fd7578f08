#pragma once

#include "platform/media/ReadSettings.h"
#include "platform/media/TrackDecoder.h"

extern "C" {
#include <libavutil/channel_layout.h>
}

namespace platform::media
{

// Decodes an audio stream and resamples it to interleaved PCM at the rate and
// channel layout asked for. Each buffer carries its frame's own time on the
// file's timeline; between jumps the times count the samples handed out.
class AudioTrackDecoder : public TrackDecoder
{
public:
    AudioTrackDecoder(int streamIndex, AudioReadSettings settings);
    ~AudioTrackDecoder() override;

    std::optional<MediaError> open(ReaderSession& session) override;
    std::optional<SampleBuffer> next(ReaderSession& session) override;

private:
    bool configureResampler(ReaderSession& session, const AVFrame& frame);
    std::optional<SampleBuffer> convert(ReaderSession& session, const AVFrame* frame);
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
    bool draining_ = false;
    bool finished_ = false;
};

} // namespace platform::media
