#include "platform/media/PictureScaler.h"
#include "platform/media/VideoEncoder.h"
#include "platform/media/VideoFrameConverter.h"
#include "platform/media/VideoFramePool.h"

extern "C" {
#include <libavutil/imgutils.h>
}

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace platform::media;

namespace
{

constexpr int kWidth = 192;
constexpr int kHeight = 108;

// A decoded 4:2:0 picture of fine noise that differs from frame to frame, so
// that a stale line left in a recycled buffer would show.
FramePtr sourcePicture(int index, int width, int height)
{
    FramePtr frame(av_frame_alloc());
    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = width;
    frame->height = height;
    EXPECT_GE(av_frame_get_buffer(frame.get(), 0), 0);
    uint32_t state = 777u + uint32_t(index) * 7919u;
    for (int plane = 0; plane < 3; ++plane) {
        const int w = plane ? width / 2 : width;
        const int h = plane ? height / 2 : height;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                state = state * 1664525u + 1013904223u;
                frame->data[plane][y * frame->linesize[plane] + x]
                    = uint8_t(40 + (x * 3 + y * 5 + index * 11) % 150 + (state >> 27));
            }
    }
    frame->colorspace = AVCOL_SPC_BT709;
    return frame;
}

// The stream an encoder writes for a run of pictures converted by `frames`;
// the source size changes half way, as in joined recordings.
std::vector<uint8_t> encodeRun(VideoCodec codec, PictureScaler::Frames frames)
{
    VideoOutputSettings settings;
    settings.codec = codec;
    settings.width = kWidth;
    settings.height = kHeight;
    settings.frameDuration = MediaTime(1, 25);
    if (codec == VideoCodec::proRes422)
        settings.quality = 0.7f;
    else
        settings.averageBitRate = 800'000;
    // One thread: x264's threaded rate control differs from run to run.
    CodecContextPtr encoder = openVideoEncoder(settings, false, 1);
    VideoFrameConverter converter(kWidth, kHeight, encoder->pix_fmt, frames);

    std::vector<uint8_t> stream;
    PacketPtr packet(av_packet_alloc());
    auto drain = [&] {
        while (avcodec_receive_packet(encoder.get(), packet.get()) == 0) {
            stream.insert(stream.end(), packet->data, packet->data + packet->size);
            av_packet_unref(packet.get());
        }
    };
    for (int i = 0; i < 12; ++i) {
        const FramePtr picture = i < 6 ? sourcePicture(i, 320, 180) : sourcePicture(i, 240, 136);
        FramePtr converted = converter.convert(picture.get());
        converted->pts = i;
        // The encoder holds its own reference; ours goes now, so the pool
        // hands the buffer out again as soon as the encoder lets go.
        EXPECT_GE(avcodec_send_frame(encoder.get(), converted.get()), 0);
        converted.reset();
        drain();
    }
    avcodec_send_frame(encoder.get(), nullptr);
    drain();
    return stream;
}

TEST(VideoFramePool, PooledFramesEncodeBitIdenticalToFramesOfTheirOwn)
{
    for (VideoCodec codec : { VideoCodec::proRes422, VideoCodec::hevc }) {
        SCOPED_TRACE(displayName(codec).toStdString());
        const std::vector<uint8_t> pooled = encodeRun(codec, PictureScaler::Frames::pooled);
        const std::vector<uint8_t> unpooled = encodeRun(codec, PictureScaler::Frames::unpooled);
        ASSERT_FALSE(pooled.empty());
        EXPECT_TRUE(pooled == unpooled);
    }
}

TEST(VideoFramePool, BuffersComeBackAndTheShapeFollowsEachRequest)
{
    VideoFramePool pool;
    FramePtr first = pool.frame(AV_PIX_FMT_YUV422P10LE, 1920, 1080);
    ASSERT_TRUE(first);
    const uint8_t* firstPlane = first->data[0];
    EXPECT_EQ(first->linesize[0] % 64, 0);
    EXPECT_GE(first->linesize[0], 1920 * 2);
    EXPECT_GE(first->linesize[1], 960 * 2);
    EXPECT_TRUE(av_frame_is_writable(first.get()));
    first.reset();
    // Released: the same memory again.
    FramePtr second = pool.frame(AV_PIX_FMT_YUV422P10LE, 1920, 1080);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->data[0], firstPlane);

    // A new shape rebuilds the pool; a frame of the old one stays usable
    // until it goes.
    FramePtr other = pool.frame(AV_PIX_FMT_YUV420P, 720, 576);
    ASSERT_TRUE(other);
    EXPECT_EQ(other->format, AV_PIX_FMT_YUV420P);
    EXPECT_EQ(other->width, 720);
    EXPECT_EQ(other->height, 576);
    EXPECT_GE(other->linesize[1], 360);
    EXPECT_EQ(other->data[2] - other->data[1], ptrdiff_t(other->linesize[1]) * 288);
    std::memset(second->data[0], 1, size_t(second->linesize[0]) * 1080);
    std::memset(other->data[2], 2, size_t(other->linesize[2]) * 288);
    second.reset();
    other.reset();
}

// Whole pictures are scaled on several threads: to other formats, sizes and
// colour matrices, the picture is the very one a single thread makes.
TEST(PictureScaler, ThreadsScaleToTheSamePictureAsOne)
{
    struct Case {
        const char* name;
        AVPixelFormat format;
        int width, height;
        bool colour; // from BT.601 to BT.709
    };
    const Case cases[] = {
        { "4:4:4:4 10-bit, as ProRes 4444", AV_PIX_FMT_YUVA444P10LE, 640, 360, false },
        { "4:2:2 10-bit, as ProRes 422", AV_PIX_FMT_YUV422P10LE, 640, 360, false },
        { "down to half size", AV_PIX_FMT_YUV420P, 320, 180, false },
        { "up, odd size", AV_PIX_FMT_YUV420P, 1001, 563, false },
        { "BT.601 to BT.709", AV_PIX_FMT_YUV422P10LE, 640, 360, true },
        { "to 16-bit RGB", AV_PIX_FMT_RGB48LE, 640, 360, true },
    };
    auto bytesOf = [](const AVFrame& frame) {
        const auto format = AVPixelFormat(frame.format);
        std::vector<uint8_t> bytes(
            size_t(av_image_get_buffer_size(format, frame.width, frame.height, 1)));
        EXPECT_GE(av_image_copy_to_buffer(bytes.data(), int(bytes.size()), frame.data,
                      frame.linesize, format, frame.width, frame.height, 1),
            0);
        return bytes;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PictureScaler single(PictureScaler::Frames::pooled, 1);
        PictureScaler threaded(PictureScaler::Frames::pooled, 6);
        const ScalerColour colour { AVCOL_SPC_BT470BG, 0, AVCOL_SPC_BT709, 0 };
        for (int index = 0; index < 3; ++index) {
            const FramePtr source = sourcePicture(index, 640, 360);
            int error = 0;
            const FramePtr one = single.scale(
                *source, c.format, c.width, c.height, c.colour ? &colour : nullptr, error);
            ASSERT_TRUE(one) << error;
            const FramePtr many = threaded.scale(
                *source, c.format, c.width, c.height, c.colour ? &colour : nullptr, error);
            ASSERT_TRUE(many) << error;
            EXPECT_TRUE(bytesOf(*one) == bytesOf(*many));
        }
    }
}

} // namespace
