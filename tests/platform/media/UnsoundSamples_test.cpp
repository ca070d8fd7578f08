// Which samples of a decoded frame cannot be sound, in every float layout a
// decoder gives, wherever they stand: each is set to 0 and told by kind, and
// nothing else is touched. A frame the decoder shares is copied only when it
// holds such a sample, and the decoder's own copy is never written.

#include "platform/media/SampleBuffer.h"
#include "platform/media/UnsoundSamples.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/frame.h>
#include <libavutil/samplefmt.h>
}

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>

namespace
{

using platform::media::FramePtr;
using platform::media::UnsoundSamples;
using limits = std::numeric_limits<float>;

// With three channels, packed index i is channel i % 3 of frame i / 3. For example, index 5 is
// channel 2 of frame 1, the order the helpers also use for planar frames.
constexpr int kChannels = 3;
constexpr int kFrames = 11; // two blocks of four and a remainder, in a plane

// Allocates a 48 kHz frame of kFrames samples per channel in the given format and sets every
// sample to fill. The value is narrowed to float unless the format's packed form is double. If no
// buffer can be allocated, it throws bad_alloc.
FramePtr frameOf(AVSampleFormat format, double fill)
{
    FramePtr frame(av_frame_alloc());
    frame->format = format;
    frame->nb_samples = kFrames;
    frame->sample_rate = 48000;
    av_channel_layout_default(&frame->ch_layout, kChannels);
    if (av_frame_get_buffer(frame.get(), 0) < 0)
        throw std::bad_alloc();
    const bool planar = av_sample_fmt_is_planar(format) != 0;
    // Planar data has three planes of 11 samples each, while packed data has one plane of 33
    // interleaved samples.
    for (int plane = 0; plane < (planar ? kChannels : 1); ++plane) {
        for (int i = 0; i < (planar ? kFrames : kFrames * kChannels); ++i) {
            // av_get_packed_sample_fmt maps DBLP to DBL, so this one comparison covers both double
            // layouts.
            if (av_get_packed_sample_fmt(format) == AV_SAMPLE_FMT_DBL)
                reinterpret_cast<double*>(frame->extended_data[plane])[i] = fill;
            else
                reinterpret_cast<float*>(frame->extended_data[plane])[i] = float(fill);
        }
    }
    return frame;
}

// Sample `index` (channel by channel, frame by frame) as a double.
double& doubleAt(AVFrame& frame, int index)
{
    const bool planar = av_sample_fmt_is_planar(AVSampleFormat(frame.format)) != 0;
    // In planar data the channel picks the plane and the frame picks the offset, so index 7 is
    // plane 1, offset 2. Packed data uses the index itself as the offset.
    const int plane = planar ? index % kChannels : 0;
    const int offset = planar ? index / kChannels : index;
    return reinterpret_cast<double*>(frame.extended_data[plane])[offset];
}

// The same index mapping as doubleAt, for float formats.
float& floatAt(AVFrame& frame, int index)
{
    const bool planar = av_sample_fmt_is_planar(AVSampleFormat(frame.format)) != 0;
    const int plane = planar ? index % kChannels : 0;
    const int offset = planar ? index / kChannels : index;
    return reinterpret_cast<float*>(frame.extended_data[plane])[offset];
}

// Reads any sample as a double, whatever the element type, so the test loops need not know the
// format.
double valueAt(AVFrame& frame, int index)
{
    return av_get_packed_sample_fmt(AVSampleFormat(frame.format)) == AV_SAMPLE_FMT_DBL
        ? doubleAt(frame, index)
        : double(floatAt(frame, index));
}

void setValue(AVFrame& frame, int index, double value)
{
    if (av_get_packed_sample_fmt(AVSampleFormat(frame.format)) == AV_SAMPLE_FMT_DBL)
        doubleAt(frame, index) = value;
    else
        floatAt(frame, index) = float(value);
}

TEST(UnsoundSamples, EachKindIsFoundAndSilencedWhereverItStands)
{
    struct Value {
        double value;
        UnsoundSamples kind;
    };
    // sound is the value-initialised result with no kind set. The two flags are, in order, not
    // finite and too large.
    const UnsoundSamples sound {};
    const UnsoundSamples notFinite { true, false };
    const UnsoundSamples tooLarge { false, true };
    // The bound lies at 1e4: 1e4 and -1e4 are sound, but the next float above 1e4 is too large.
    // Finite values up to FLT_MAX count as too large, and NaNs and infinities count as not finite.
    const Value values[] = {
        { limits::quiet_NaN(), notFinite },
        { -limits::quiet_NaN(), notFinite },
        { limits::signaling_NaN(), notFinite },
        { limits::infinity(), notFinite },
        { -limits::infinity(), notFinite },
        { 2e4, tooLarge },
        { -1e20, tooLarge },
        { FLT_MAX, tooLarge },
        { std::nextafter(1e4f, limits::infinity()), tooLarge },
        { 1e4, sound },
        { -1e4, sound },
        { 1.5, sound },
        { -0.0, sound },
        { limits::denorm_min(), sound },
    };
    const AVSampleFormat formats[]
        = { AV_SAMPLE_FMT_FLT, AV_SAMPLE_FMT_FLTP, AV_SAMPLE_FMT_DBL, AV_SAMPLE_FMT_DBLP };
    for (const AVSampleFormat format : formats) {
        for (const Value& special : values) {
            // Every one of the 33 positions across all channels is tried for each value and each
            // format.
            for (int position = 0; position < kFrames * kChannels; ++position) {
                SCOPED_TRACE(testing::Message() << av_get_sample_fmt_name(format) << ": "
                                                << special.value << " at " << position);
                // A fresh frame for each position, so silencing from an earlier pass cannot leak
                // into this one.
                FramePtr frame = frameOf(format, 0.25);
                setValue(*frame, position, special.value);
                ASSERT_EQ(UnsoundSamples::silence(*frame), special.kind);
                for (int i = 0; i < kFrames * kChannels; ++i) {
                    if (i != position) {
                        // Every other sample must still hold exactly 0.25.
                        ASSERT_EQ(valueAt(*frame, i), 0.25) << "at " << i;
                    }
                }
                if (special.kind.any()) {
                    EXPECT_EQ(valueAt(*frame, position), 0.0);
                } else {
                    EXPECT_EQ(valueAt(*frame, position), special.value);
                    // The sign is checked apart from equality, because -0.0 compares equal to 0.0
                    // and must still be kept as it was.
                    EXPECT_EQ(std::signbit(valueAt(*frame, position)),
                        std::signbit(special.value));
                }
            }
        }
    }
}

TEST(UnsoundSamples, BothKindsInOneFrameAreBothTold)
{
    FramePtr frame = frameOf(AV_SAMPLE_FMT_FLTP, 0.5);
    // Index 4 is channel 1 and index 30 is channel 0, so the two kinds sit in different planes,
    // yet both flags must be reported.
    setValue(*frame, 4, limits::infinity());
    setValue(*frame, 30, -3e5);
    EXPECT_EQ(UnsoundSamples::silence(*frame), (UnsoundSamples { true, true }));
}

TEST(UnsoundSamples, ASharedFrameIsCopiedOnlyWhenItHoldsOne)
{
    // The decoder keeps a reference to its frame's samples.
    FramePtr decoders = frameOf(AV_SAMPLE_FMT_FLTP, 0.25);
    // av_frame_clone adds a reference to the same sample buffers, so both frames point at the same
    // planes.
    FramePtr frame(av_frame_clone(decoders.get()));
    EXPECT_FALSE(UnsoundSamples::silence(*frame).any());
    // With nothing to silence, the frame keeps sharing the decoder's plane.
    EXPECT_EQ(frame->extended_data[2], decoders->extended_data[2]);

    floatAt(*decoders, 5) = 7e4f; // channel 2, in both references
    EXPECT_TRUE(UnsoundSamples::silence(*frame).tooLarge);
    // Silencing the shared frame first gives it its own plane, so the pointers now differ. The
    // decoder's frame keeps 7e4 while this frame reads 0.
    EXPECT_NE(frame->extended_data[2], decoders->extended_data[2]);
    EXPECT_EQ(floatAt(*frame, 5), 0.0f);
    EXPECT_EQ(floatAt(*decoders, 5), 7e4f);
}

TEST(UnsoundSamples, IntegerFramesHoldNone)
{
    // Integer formats, both packed and planar, must never be read as floats.
    for (const AVSampleFormat format : { AV_SAMPLE_FMT_S16, AV_SAMPLE_FMT_S32P }) {
        FramePtr frame(av_frame_alloc());
        frame->format = format;
        frame->nb_samples = kFrames;
        av_channel_layout_default(&frame->ch_layout, kChannels);
        ASSERT_GE(av_frame_get_buffer(frame.get(), 0), 0);
        // Bit patterns that would read as NaN or huge floats.
        for (int plane = 0; plane < AV_NUM_DATA_POINTERS && frame->data[plane]; ++plane)
            std::memset(frame->data[plane], 0xff, size_t(frame->linesize[0]));
        EXPECT_FALSE(UnsoundSamples::silence(*frame).any()) << av_get_sample_fmt_name(format);
    }
}

} // namespace
