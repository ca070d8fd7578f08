// What the pictures of a video output look like: ProRes quality, colour,
// display shape and deinterlacing.

#include "VideoConverterTestSupport.h"
#include "support/RecordingFixtures.h"

#include <QFileInfo>

#include <cmath>

namespace
{

using namespace videotest;
using testsupport::RecordingOptions;

// A ramp with fine grain, so the quantiser shows in the size.
void drawNoise(AVFrame* frame, int index)
{
    uint32_t state = 12345u + uint32_t(index) * 7919u;
    for (int y = 0; y < frame->height; ++y)
        for (int x = 0; x < frame->width; ++x) {
            state = state * 1664525u + 1013904223u;
            frame->data[0][y * frame->linesize[0] + x]
                = uint8_t(60 + (x + y) / 4 + (state >> 24) % 24);
        }
    for (int plane = 1; plane <= 2; ++plane)
        for (int y = 0; y < frame->height / 2; ++y)
            std::memset(
                frame->data[plane] + y * frame->linesize[plane], 128, size_t(frame->width / 2));
}

TEST_F(VideoConverterTest, ProResQualityFollowsTheCrf)
{
    RecordingOptions options;
    options.width = 320;
    options.height = 240;
    options.durationSeconds = 0.4;
    options.draw = drawNoise;
    const QString input
        = testsupport::makeRecording(dir.file(QStringLiteral("noise.mp4")), options);

    qint64 sizes[2] = {};
    const int crfs[2] = { 5, 45 };
    for (int i = 0; i < 2; ++i) {
        const QString output = dir.file(QStringLiteral("prores%1.mov").arg(crfs[i]));
        ASSERT_EQ(convert(input, output,
                      videoSettings(VideoFormat::mov, VideoCodec::prores422, std::nullopt,
                          VideoFrameRate::source, QualityMode::constant(crfs[i]))),
            nullptr);
        sizes[i] = QFileInfo(output).size();
    }
    // A finer quantiser keeps more of the detail.
    EXPECT_GT(sizes[0], sizes[1] * 2);
}

} // namespace
