#pragma once

#include "Quorvane/core/BatchEngine.h"
#include "Quorvane/core/FileThread.h"
#include "Quorvane/core/MediaConverter.h"
#include "platform/foundation/Clock.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QPromise>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

// An engine that converts nothing: it records each call and finishes the
// file when the test says so (or at once), writing a small output file as
// the real converters would. Lets the batch tests decide exactly when each
// file ends and what it sends on its progress channel.
namespace batchtests
{

struct EngineCall {
    bool audio = false;
    QString input;
    QString output;
    std::optional<ConversionEngine::AudioFormat> audioFormat;
    std::optional<ConversionEngine::AudioSettings> audioSettings;
    std::optional<ConversionEngine::VideoConversionSettings> videoSettings;
    std::optional<ConversionEngine::DeinterlacingSettings> deinterlacing;
    Quorvane::ProgressChannel progress;
    std::shared_ptr<QPromise<void>> promise;
    bool finished = false;
};

class FakeBatchEngine final : public Quorvane::BatchEngine
{
public:
    // Finish every file as soon as it starts, successfully.
    bool finishAtOnce = false;
    std::vector<EngineCall> calls;

    QFuture<void> convertAudio(const QString& inputPath, const QString& outputPath,
        ConversionEngine::AudioFormat outputFormat, const ConversionEngine::AudioSettings& settings,
        Quorvane::ProgressChannel progress) override
    {
        EngineCall call;
        call.audio = true;
        call.input = inputPath;
        call.output = outputPath;
        call.audioFormat = outputFormat;
        call.audioSettings = settings;
        call.progress = std::move(progress);
        return record(std::move(call));
    }

    QFuture<void> convertVideo(const QString& inputPath, const QString& outputPath,
        const ConversionEngine::VideoConversionSettings& settings,
        std::optional<ConversionEngine::DeinterlacingSettings> deinterlacing,
        Quorvane::ProgressChannel progress) override
    {
        EngineCall call;
        call.input = inputPath;
        call.output = outputPath;
        call.videoSettings = settings;
        call.deinterlacing = deinterlacing;
        call.progress = std::move(progress);
        return record(std::move(call));
    }

    // Writes `content` to the call's output and finishes it successfully.
    void succeed(size_t index, const QByteArray& content = QByteArrayLiteral("converted"))
    {
        EngineCall& call = calls.at(index);
        QFile file(call.output);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << call.output.toStdString();
        file.write(content);
        file.close();
        finish(call);
    }

    // Finishes the call with `error`, leaving no output (as the converters do).
    template <typename Error> void fail(size_t index, const Error& error)
    {
        EngineCall& call = calls.at(index);
        call.promise->setException(std::make_exception_ptr(error));
        finish(call);
    }

    const EngineCall& last() const { return calls.back(); }

private:
    QFuture<void> record(EngineCall call)
    {
        call.promise = std::make_shared<QPromise<void>>();
        call.promise->start();
        QFuture<void> future = call.promise->future();
        calls.push_back(std::move(call));
        if (finishAtOnce)
            succeed(calls.size() - 1);
        return future;
    }

    static void finish(EngineCall& call)
    {
        EXPECT_FALSE(call.finished) << "a file finished twice";
        call.finished = true;
        call.promise->finish();
    }
};

// A batch converter over a fake engine and a test clock.
struct BatchHarness {
    platform::foundation::TestClock clock;
    FakeBatchEngine* engine = nullptr;
    std::unique_ptr<Quorvane::MediaConverter> converter
        = std::make_unique<Quorvane::MediaConverter>(
            [this](ConversionEngine::MemoryManager&) {
                auto fake = std::make_unique<FakeBatchEngine>();
                engine = fake.get();
                return fake;
            },
            clock);
    QStringList errors; // what the error callback received

    Quorvane::ConversionErrorCallback onError()
    {
        return [this](const QString& message) { errors << message; };
    }
};

// Runs the event loop until `done` holds (at most a few seconds of real time).
inline bool processEventsUntil(const std::function<bool()>& done)
{
    QDeadlineTimer deadline(10000);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// Lets every event already posted (and those they post) run.
inline void processPendingEvents()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

// Lets the file steps already asked for (a file's placement, putting an
// output in place) end and their results reach the converter: a batch's
// first engine call follows its placement on the file thread.
inline void settleFileWork()
{
    for (int i = 0; i < 5; ++i) {
        Quorvane::fileThread().waitForDone();
        QCoreApplication::processEvents();
    }
}

inline bool waitFor(const QFuture<void>& future)
{
    return processEventsUntil([&] { return future.isFinished(); });
}

inline QByteArray contents(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

inline QString writeFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(content);
    return path;
}

inline Quorvane::ConversionSettings wavSettings()
{
    Quorvane::ConversionSettings settings;
    settings.outputFormat = Quorvane::OutputFormat::audio(Quorvane::AudioFormat::wav);
    settings.audioSettings.codec = Quorvane::AudioCodec::pcm;
    settings.audioSettings.sampleRate = Quorvane::SampleRate::rate48000;
    settings.audioSettings.bitDepth = Quorvane::BitDepth::depth16;
    return settings;
}

inline Quorvane::ConversionSettings mp4Settings()
{
    Quorvane::ConversionSettings settings;
    settings.outputFormat = Quorvane::OutputFormat::video(Quorvane::VideoFormat::mp4);
    settings.videoSettings.codec = Quorvane::VideoCodec::h264;
    settings.videoSettings.quality = Quorvane::QualityMode::constant(23);
    settings.audioSettings.codec = Quorvane::AudioCodec::aac;
    settings.audioSettings.bitrate = Quorvane::AudioBitrate::kbps128;
    return settings;
}

} // namespace batchtests
