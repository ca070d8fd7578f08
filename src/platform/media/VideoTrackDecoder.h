#pragma once

#include "platform/media/PictureScaler.h"
#include "platform/media/ReadSettings.h"
#include "platform/media/TrackDecoder.h"
#include "platform/media/VideoDeinterlacer.h"

#include <memory>

namespace platform::media
{

// Decodes a video stream and hands out frames in the pixel format and size
// asked for, converted once per frame with swscale into pooled frames (or
// the decoded frame itself when it already matches; interlaced pictures field
// by field), deinterlaced first when asked. Timestamps are the frames' own,
// on the file's timeline.
class VideoTrackDecoder : public TrackDecoder
{
public:
    VideoTrackDecoder(int streamIndex, VideoReadSettings settings);

    std::optional<MediaError> open(ReaderSession& session) override;
    std::optional<SampleBuffer> next(ReaderSession& session) override;

private:
    std::optional<SampleBuffer> convert(ReaderSession& session, const AVFrame& frame);
    // A timestamp of the stream on the file's timeline, and a length of stream ticks.
    MediaTime streamTime(ReaderSession& session, int64_t timestamp) const;
    MediaTime ticksToTime(ReaderSession& session, int64_t ticks) const;

    int streamIndex_;
    VideoReadSettings settings_;
    CodecContextPtr codec_;
    FramePtr frame_;
    PictureScaler scaler_;
    MediaTime defaultDuration_;
    std::unique_ptr<VideoDeinterlacer> deinterlacer_;
    bool deinterlacerFinished_ = false;
    bool draining_ = false;
    bool finished_ = false;
};

} // namespace platform::media
