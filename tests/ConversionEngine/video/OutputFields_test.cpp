// What becomes of an interlaced source's fields under "Keep Original", decided
// before any picture is written: kept and flagged, or deinterlaced where the
// output cannot carry them.

#include "ConversionEngine/video/OutputFields.h"
#include "platform/foundation/Console.h"

#include <gtest/gtest.h>

namespace
{

using namespace ConversionEngine;
using platform::foundation::Console;
using platform::media::AssetTrack;
using platform::media::FieldOrder;

// Only kind, size and nominal rate are set here; the field order reaches planOutputFields as its
// own argument, and the output size comes from each case rather than from this track.
AssetTrack interlacedTrack(float frameRate)
{
    AssetTrack track;
    track.kind = platform::media::TrackKind::Video;
    track.width = 1920;
    track.height = 1080;
    // The 1080 H.264 cases at 25, 29.97 and 50 differ only in this rate, so it alone decides
    // whether their fields are kept or deinterlaced.
    track.nominalFrameRate = frameRate;
    return track;
}

// H.264 codes fields only up to level 4.1; x264 would otherwise pick a level
// that forbids them, warn, and write the fields anyway.
TEST(OutputFields, KeptWhereTheCodecCanCodeThemDeinterlacedWhereItCannot)
{
    struct Case {
        const char* name;
        VideoCodec codec;
        FieldOrder source;
        float frameRate;
        int width;
        int height;
        // AV_FIELD_UNKNOWN is expected both where the fields are deinterlaced and for the
        // progressive source.
        AVFieldOrder order;
        // Also tells whether the YADIF console line must appear for this case.
        bool deinterlaced;
    };
    // width and height are the output's dimensions, not the source track's.
    const Case cases[] = {
        { "1080i25 H.264", VideoCodec::h264, FieldOrder::TopFirst, 25, 1920, 1080, AV_FIELD_TB,
            false },
        { "1080i29.97 H.264, just within 4.1", VideoCodec::h264, FieldOrder::TopFirst, 29.97f, 1920,
            1080, AV_FIELD_TB, false },
        { "576i bottom first H.264", VideoCodec::h264, FieldOrder::BottomFirst, 25, 720, 576,
            AV_FIELD_BT, false },
        { "1080i kept at 4K in H.264", VideoCodec::h264, FieldOrder::TopFirst, 25, 3840, 2160,
            AV_FIELD_UNKNOWN, true },
        { "1080 at 50 interlaced frames in H.264", VideoCodec::h264, FieldOrder::TopFirst, 50, 1920,
            1080, AV_FIELD_UNKNOWN, true },
        { "4K ProRes keeps them", VideoCodec::prores422, FieldOrder::TopFirst, 25, 3840, 2160,
            AV_FIELD_TB, false },
        { "4K HEVC flags them", VideoCodec::hevc, FieldOrder::BottomFirst, 25, 3840, 2160,
            AV_FIELD_BT, false },
        { "progressive", VideoCodec::h264, FieldOrder::Progressive, 25, 3840, 2160,
            AV_FIELD_UNKNOWN, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh capture per case, so contains() sees only this case's lines.
        Console::Capture console;
        // VideoFrameRate::source leaves the rate unchanged, so across cases only the codec, the
        // output size and the source rate vary.
        const OutputFields fields = planOutputFields(interlacedTrack(c.frameRate), c.source,
            c.codec, VideoFrameRate::source, c.width, c.height);
        EXPECT_EQ(fields.order, c.order);
        EXPECT_EQ(fields.deinterlaceFirst, c.deinterlaced);
        // The message names the output size: the 4K H.264 case expects "3840×2160", and the 50 fps
        // case expects "1920×1080".
        EXPECT_EQ(
            console.contains(QStringLiteral("🎞️ Deinterlacing with YADIF: H.264 at %1×%2 "
                                            "needs a level above 4.1, which codes no "
                                            "interlaced fields")
                                 .arg(c.width)
                                 .arg(c.height)),
            c.deinterlaced);
    }
}

} // namespace
