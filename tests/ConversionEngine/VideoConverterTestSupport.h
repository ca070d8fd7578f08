#pragma once

#include "ConversionEngine/errors/ConversionError.h"
#include "ConversionEngine/video/VideoConverter.h"
#include "EngineTestSupport.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/media/MediaError.h"
#include "support/MediaFixtures.h"
#include "support/MediaProbe.h"
#include "support/TempDir.h"

#include <QCoreApplication>
#include <QFuture>

#include <gtest/gtest.h>

extern "C" {
#include <libavutil/frame.h>
}

#include <cstring>
#include <exception>
#include <memory>
#include <optional>
#include <vector>

namespace videotest
{

using namespace ConversionEngine;

inline VideoConversionSettings videoSettings(VideoFormat container = VideoFormat::mp4,
    VideoCodec codec = VideoCodec::h264, std::optional<VideoResolution> resolution = std::nullopt,
    VideoFrameRate frameRate = VideoFrameRate::source,
    QualityMode quality = QualityMode::constant(23))
{
    return VideoConversionSettings { container, codec, resolution, ResolutionMode::fit, frameRate,
        quality, VideoExportQuality::high };
}

// Runs the GUI thread's events until `future` has finished (tests only: the
// program itself waits with continuations).
inline void waitFor(const QFuture<void>& future)
{
    while (!future.isFinished())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // Deliveries queued behind the end (relays, the tracker's own updates).
    QCoreApplication::processEvents();
}

// Lets the converter's checks of the paths answer (they run on its worker),
// then the start pause pass.
inline void letTheStartPass(const VideoConverter& converter, platform::foundation::TestClock& clock,
    const QFuture<void>& future)
{
    while (!converter.isConverting() && !future.isFinished())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    clock.advance(0.1);
}

// The exception a finished future carries, or none.
inline std::exception_ptr failureOf(const QFuture<void>& future)
{
    try {
        QFuture<void>(future).waitForFinished();
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

inline std::optional<ConversionError> conversionErrorOf(const QFuture<void>& future)
{
    try {
        if (const std::exception_ptr failure = failureOf(future))
            std::rethrow_exception(failure);
    } catch (const ConversionError& error) {
        return error;
    } catch (...) {
    }
    return std::nullopt;
}

// A converter on a test clock, with settings kept in a folder of the test's own.
class VideoConverterTest : public testing::Test
{
protected:
    void SetUp() override
    {
        platform::foundation::UserDefaults::setStandardFileForTesting(
            dir.file(QStringLiteral("defaults.ini")));
        converter = std::make_unique<VideoConverter>(clock);
    }
    void TearDown() override
    {
        converter.reset();
        platform::foundation::UserDefaults::setStandardFileForTesting(QString());
    }

    // Starts a conversion and lets the start pause pass.
    QFuture<void> start(const QString& input, const QString& output,
        const VideoConversionSettings& settings = videoSettings(), ProgressChannel progress = {})
    {
        QFuture<void> future
            = converter->convertVideo(input, output, settings, std::nullopt, std::move(progress));
        letTheStartPass(*converter, clock, future);
        return future;
    }

    // Converts to the end; the failure, if any.
    std::exception_ptr convert(const QString& input, const QString& output,
        const VideoConversionSettings& settings = videoSettings(), ProgressChannel progress = {})
    {
        QFuture<void> future = start(input, output, settings, std::move(progress));
        waitFor(future);
        return failureOf(future);
    }

    QString source(const QString& name, const testsupport::VideoFixtureOptions& options = {})
    {
        return testsupport::makeVideoFile(dir.file(name), options);
    }

    testsupport::TempDir dir;
    platform::foundation::TestClock clock;
    std::unique_ptr<VideoConverter> converter;
};

// The description of a failure, as the batch shows it.
inline QString describe(const std::exception_ptr& failure)
{
    if (!failure)
        return QStringLiteral("(success)");
    try {
        std::rethrow_exception(failure);
    } catch (const ConversionError& error) {
        return error.errorDescription();
    } catch (const platform::media::MediaException& error) {
        return QStringLiteral("MediaException: ") + error.error().description;
    } catch (const std::exception& error) {
        return QString::fromUtf8(error.what());
    }
}

// An edge that moves 16 pixels between the two fields of each frame, as a
// camera records motion: woven together, the frame is combed.
inline void drawMovingEdge(AVFrame* frame, int index)
{
    for (int y = 0; y < frame->height; ++y) {
        const int edge = frame->width / 4 + index * 32 + (y % 2) * 16;
        for (int x = 0; x < frame->width; ++x)
            frame->data[0][y * frame->linesize[0] + x] = x < edge ? 200 : 40;
    }
    for (int plane = 1; plane <= 2; ++plane)
        for (int y = 0; y < frame->height / 2; ++y)
            std::memset(
                frame->data[plane] + y * frame->linesize[plane], 128, size_t(frame->width / 2));
}

} // namespace videotest
