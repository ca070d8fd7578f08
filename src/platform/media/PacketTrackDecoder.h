#pragma once

#include "platform/media/TrackDecoder.h"

namespace platform::media
{

// Hands out a stream's compressed packets as they are (data, side data,
// flags), without decoding them, for a writer that copies them into another
// file. Their times are on the same timeline as the decoded outputs of the
// same reader: the asset's, from 0, continued across the restarted clocks of
// joined recordings.
class PacketTrackDecoder : public TrackDecoder
{
public:
    explicit PacketTrackDecoder(int streamIndex);

    std::optional<MediaError> open(ReaderSession& session) override;
    std::optional<SampleBuffer> next(ReaderSession& session) override;

private:
    // How long `packet` lasts in stream ticks; 0 when nothing says.
    int64_t packetDuration(const AVStream& stream, const AVPacket& packet) const;
    // Stream ticks relative to the asset's start, as a time.
    MediaTime ticksToTime(const AVStream& stream, int64_t ticks) const;

    int streamIndex_;
    int64_t defaultDuration_ = 0; // one frame of a video stream, in stream ticks
    int64_t nextTicks_ = AV_NOPTS_VALUE; // where the previous packet ended
};

} // namespace platform::media
