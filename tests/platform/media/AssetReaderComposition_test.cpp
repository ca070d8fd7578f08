/*
 * Tests AssetReaderVideoCompositionOutput, which renders a video track onto a canvas of fixed size
 * at a fixed frame duration and hands out BGRA frames. readAll drains one composition output from
 * a fresh reader and expects it to complete. squareLeftEdge finds the fixture pattern's moving
 * square in a frame, so a test can tell which source frame was shown.
 */
#include "platform/media/AssetReader.h"
#include "platform/media/AssetReaderVideoCompositionOutput.h"

#include "support/MediaFixtures.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

using namespace platform::media;
using namespace testsupport;

namespace
{

// The test pattern's bright square moves 4 pixels right per source frame.
int squareLeftEdge(const AVFrame* frame)
{
    // Scans one row a third of the way down, plus 5, reading byte x × 4 + 1, the green byte of a
    // BGRA pixel; returns -1 when no pixel reaches 250.
    const int y = frame->height / 3 + 5;
    for (int x = 0; x < frame->width; ++x)
        if (frame->data[0][y * frame->linesize[0] + x * 4 + 1] >= 250)
            return x;
    return -1;
}

std::vector<SampleBuffer> readAll(
    const std::shared_ptr<const Asset>& asset, const VideoCompositionSettings& settings)
{
    AssetReader reader(asset);
    auto output
        = AssetReaderVideoCompositionOutput::create(*asset->firstTrack(TrackKind::Video), settings);
    reader.addOutput(output);
    EXPECT_TRUE(reader.startReading());
    std::vector<SampleBuffer> frames;
    while (std::optional<SampleBuffer> buffer = output->copyNextSampleBuffer())
        frames.push_back(*buffer);
    EXPECT_EQ(reader.status(), AssetReaderStatus::Completed);
    return frames;
}

TEST(AssetReaderComposition, FramesLandOnTheOutputGrid)
{
    TempDir dir;
    struct Case {
        int sourceFps;
        int targetFps;
        size_t frames;
    };
    // Every case is 0.4 s read at a 25 fps grid, so each must give 10 frames whatever the source
    // rate.
    for (const Case& c : { Case { 50, 25, 10 }, Case { 10, 25, 10 }, Case { 25, 25, 10 } }) {
        VideoFixtureOptions options;
        options.frameRateNumerator = c.sourceFps;
        options.durationSeconds = 0.4;
        const auto asset = Asset::open(makeVideoFile(dir.file("grid.mp4"), options));
        VideoCompositionSettings settings;
        settings.renderWidth = 160;
        settings.renderHeight = 120;
        settings.frameDuration = MediaTime(1, c.targetFps);
        settings.duration = asset->duration();
        const std::vector<SampleBuffer> frames = readAll(asset, settings);
        ASSERT_EQ(frames.size(), c.frames) << c.sourceFps << " → " << c.targetFps;
        for (size_t k = 0; k < frames.size(); ++k) {
            EXPECT_EQ(frames[k].presentationTime(), MediaTime(int64_t(k), c.targetFps));
            EXPECT_EQ(frames[k].duration(), MediaTime(1, c.targetFps));
            EXPECT_EQ(frames[k].frame()->format, AV_PIX_FMT_BGRA);
            // Integer division picks the source frame shown, e.g. k = 3 from 10 fps to 25 fps
            // gives 3 × 10 / 25 = 1, with its edge at 4 px; from 50 fps it gives 6, at 24 px.
            const int shownSourceFrame = int(k) * c.sourceFps / c.targetFps; // the latest not later
            EXPECT_NEAR(squareLeftEdge(frames[k].frame()), shownSourceFrame * 4, 1) << k;
        }
    }
}

TEST(AssetReaderComposition, PictureIsScaledOntoTheCanvasTopLeft)
{
    TempDir dir;
    VideoFixtureOptions options;
    options.width = 320;
    options.height = 240;
    const auto asset = Asset::open(makeVideoFile(dir.file("big.mp4"), options));
    VideoCompositionSettings settings;
    settings.renderWidth = 160;
    settings.renderHeight = 160;
    settings.frameDuration = MediaTime(1, 25);
    settings.duration = asset->duration();
    const std::vector<SampleBuffer> frames = readAll(asset, settings);
    ASSERT_FALSE(frames.empty());
    const AVFrame* frame = frames.front().frame();
    EXPECT_EQ(frame->width, 160);
    EXPECT_EQ(frame->height, 160);
    // Returns a pointer to pixel (x, y)'s four BGRA bytes.
    auto pixel = [&](int x, int y) { return frame->data[0] + y * frame->linesize[0] + x * 4; };
    // 320×240 scaled onto a 160×160 canvas keeps its shape as 160×120 at the top, leaving rows 120
    // to 159 black.
    EXPECT_GT(pixel(10, 10)[1], 0) << "the picture fills the top 120 rows";
    EXPECT_EQ(pixel(10, 150)[0] + pixel(10, 150)[1] + pixel(10, 150)[2], 0) << "black below";
}

} // namespace
