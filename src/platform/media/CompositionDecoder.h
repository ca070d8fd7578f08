#pragma once

#include "platform/media/AssetReaderVideoCompositionOutput.h"
#include "platform/media/VideoTrackDecoder.h"

namespace platform::media
{

// Re-times decoded frames onto a grid and places them on a canvas (see
// AssetReaderVideoCompositionOutput).
class CompositionDecoder : public TrackDecoder
{
public:
    CompositionDecoder(
        int streamIndex, int sourceWidth, int sourceHeight, VideoCompositionSettings settings);

    std::optional<MediaError> open(ReaderSession& session) override;
    std::optional<SampleBuffer> next(ReaderSession& session) override;

private:
    // The next valid decoded frame, or nothing at the end.
    std::optional<SampleBuffer> nextDecoded(ReaderSession& session);
    std::optional<SampleBuffer> onCanvas(ReaderSession& session, const SampleBuffer& picture);

    VideoCompositionSettings settings_;
    int pictureWidth_;
    int pictureHeight_;
    VideoTrackDecoder decoder_;
    std::optional<SampleBuffer> current_; // shown at the present grid point
    std::optional<SampleBuffer> lookahead_; // the next decoded frame
    bool decoderDone_ = false;
    int64_t gridIndex_ = 0;
};

} // namespace platform::media
