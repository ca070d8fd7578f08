#include "platform/media/DecodedFieldOrder.h"

#include "platform/media/FirstPictures.h"
#include "platform/media/MediaError.h"
#include "platform/media/MediaInput.h"

namespace platform::media
{

namespace
{

// A few pictures settle it; a stream that starts with a progressive title
// card over interlaced material is rare, and its majority still counts.
constexpr int kPictures = 8;
// Packets read before giving up (an open GOP can take a few).
constexpr int kPacketLimit = 64;

struct Tally {
    int pictures = 0;
    int interlaced = 0;
    int topFirst = 0;

    void add(const AVFrame& frame)
    {
        ++pictures;
        if (frame.interlaced_frame) {
            ++interlaced;
            if (frame.top_field_first)
                ++topFirst;
        }
    }

    FieldOrder order() const
    {
        if (pictures == 0)
            return FieldOrder::Unknown;
        if (interlaced * 2 <= pictures)
            return FieldOrder::Progressive;
        return topFirst * 2 > interlaced ? FieldOrder::TopFirst : FieldOrder::BottomFirst;
    }
};

} // namespace

FieldOrder decodedFieldOrder(const QString& path, int streamIndex)
{
    Tally tally;
    try {
        MediaInput input = openMediaInput(path);
        AVFormatContext* format = input.context.get();
        if (streamIndex < 0 || streamIndex >= int(format->nb_streams))
            return FieldOrder::Unknown;
        decodeFirstPictures(format, streamIndex, kPacketLimit, [&](const AVFrame& frame) {
            tally.add(frame);
            return tally.pictures < kPictures;
        });
    } catch (const MediaException&) {
    }
    return tally.order();
}

} // namespace platform::media
