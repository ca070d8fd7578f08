// How a conversion runs: progress on the GUI thread, one conversion at a
// time, cancellation requests, the converter going away mid-run, and the
// memory-pressure notification.

#include "AudioConverterTestSupport.h"
#include "AudioDecodeBack.h"
#include "EngineTestSupport.h"

#include "ConversionEngine/audio/AudioConverter.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/NotificationHub.h"
#include "support/MediaFixtures.h"
#include "support/TempDir.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>

namespace
{

using namespace ConversionEngine;
using audiotest::settings;

// Runs AudioConverter end to end on a generated WAV and checks how a run behaves rather than what
// it writes. The progress callback's values are recorded and compared against fixed milestones. A
// second extractAudio call made while the first runs must fail at once, yet a call made from the
// first future's continuation must succeed. The cancellation and destruction tests start a run and
// then act on the tracker or drop the converter. The memory test posts the hub's memory-pressure
// notification and pumps the event loop, so that a shared and an owned MemoryManager both empty
// their pools.
QString makeInput(const testsupport::TempDir& dir, double seconds = 1.0)
{
    testsupport::AudioFixtureOptions options;
    options.durationSeconds = seconds;
    return testsupport::makeAudioFile(dir.file(QStringLiteral("in.wav")), options);
}

TEST(AudioConverterRuns, ProgressRisesToOneOnTheGuiThreadBeforeTheFutureFinishes)
{
    // Runs once without a level target and once with an integrated-loudness target of -20 LUFS;
    // the loudness run must also report the extra 0.12 milestone added below.
    for (const AudioLevelTarget& target :
        { AudioLevelTarget::none(), AudioLevelTarget::integratedLUFS(-20.0f) }) {
        SCOPED_TRACE(testing::Message() << "level kind " << int(target.kind()));
        testsupport::TempDir dir;
        AudioConverter converter;
        std::vector<double> values;
        bool offGuiThread = false;
        QFuture<void> future = converter.extractAudio(makeInput(dir),
            dir.file(QStringLiteral("out.wav")), AudioFormat::wav,
            settings(AudioCodec::pcm, SampleRate::rate48000, std::nullopt, std::nullopt, target),
            [&](double value) {
                // A single call from any thread other than the application's main thread sets the
                // flag for good, and it is checked only after the run.
                offGuiThread |= QThread::currentThread() != QCoreApplication::instance()->thread();
                values.push_back(value);
            });
        // Everything that finishes a conversion passes through the GUI thread.
        EXPECT_FALSE(future.isFinished());
        size_t valuesWhenFinished = 0;
        QObject context;
        // The continuation runs on the GUI thread under context; the size it captures must equal
        // the final size, which proves no progress value arrives after the future finishes.
        auto continued = future.then(&context, [&] { valuesWhenFinished = values.size(); });
        audiotest::waitFor(continued);
        ASSERT_FALSE(audiotest::failureOf(future));

        EXPECT_FALSE(offGuiThread);
        ASSERT_FALSE(values.empty());
        EXPECT_EQ(values.front(), 0.0);
        EXPECT_EQ(values.back(), 1.0);
        EXPECT_EQ(valuesWhenFinished, values.size());
        // Progress must never go backwards; is_sorted still allows the same value to be repeated.
        EXPECT_TRUE(std::is_sorted(values.begin(), values.end()));
        // Each milestone must appear as an exact reported value, not merely be passed by a larger
        // one, so the converter must report these fixed fractions.
        std::vector<double> milestones { 0.05, 0.1, 0.15, 0.2, 0.25, 0.3, 0.9, 0.95, 1.0 };
        if (target.kind() != AudioLevelTarget::Kind::none)
            milestones.push_back(0.12);
        for (double milestone : milestones)
            EXPECT_NE(std::find(values.begin(), values.end(), milestone), values.end())
                << milestone;
        EXPECT_EQ(converter.progressTracker().statusMessage(),
            QStringLiteral("✅ Audio conversion completed successfully"));
        EXPECT_FALSE(converter.progressTracker().isActive());
        EXPECT_FALSE(converter.isConverting());
    }
}

TEST(AudioConverterRuns, RefusesASecondConversionWhileOneRuns)
{
    testsupport::TempDir dir;
    const QString input = makeInput(dir);
    AudioConverter converter;
    // first is left running so that second, issued immediately, overlaps it.
    QFuture<void> first = converter.extractAudio(
        input, dir.file(QStringLiteral("first.wav")), AudioFormat::wav, settings(AudioCodec::pcm));
    int secondProgressCalls = 0;
    QFuture<void> second = converter.extractAudio(input, dir.file(QStringLiteral("second.wav")),
        AudioFormat::wav, settings(AudioCodec::pcm), [&](double) { ++secondProgressCalls; });

    // The refusal is synchronous: the returned future is already finished, no progress is reported
    // and no output file is created.
    ASSERT_TRUE(second.isFinished());
    const auto refusal = audiotest::conversionError(audiotest::failureOf(second));
    ASSERT_TRUE(refusal);
    EXPECT_EQ(*refusal,
        ConversionError::conversionFailed(QStringLiteral("A conversion is already in progress")));
    EXPECT_EQ(secondProgressCalls, 0);
    EXPECT_FALSE(QFileInfo::exists(dir.file(QStringLiteral("second.wav"))));

    // The next file may start as soon as the first one's future has finished,
    // from its continuation, as the batch converter does.
    QFuture<void> third;
    QObject context;
    // Starting the third conversion from the continuation shows that the busy state is cleared
    // before continuations run, so chained conversions are not refused.
    auto chained = first.then(&context, [&] {
        third = converter.extractAudio(input, dir.file(QStringLiteral("third.wav")),
            AudioFormat::wav, settings(AudioCodec::pcm));
    });
    audiotest::waitFor(chained);
    ASSERT_FALSE(audiotest::failureOf(first));
    const std::exception_ptr thirdFailure = audiotest::failureOf(third);
    EXPECT_FALSE(thirdFailure) << audiotest::describe(thirdFailure);
    EXPECT_TRUE(audiotest::decodeSound(dir.file(QStringLiteral("third.wav"))).ok());
}

// Nothing interrupts a file in progress: a cancellation request is noted and
// the batch stops between files.
TEST(AudioConverterRuns, CancellationRequestLetsTheFileFinish)
{
    testsupport::TempDir dir;
    const QString output = dir.file(QStringLiteral("out.wav"));
    // Captures console output so the cancellation notice can be looked for below.
    platform::foundation::Console::Capture console;
    AudioConverter converter;
    QFuture<void> future = converter.extractAudio(
        makeInput(dir), output, AudioFormat::wav, settings(AudioCodec::pcm));
    // The request arrives right after the start, while the file is still being converted; the run
    // must still succeed and log the notice.
    converter.progressTracker().requestCancellation();
    const std::exception_ptr failure = audiotest::failureOf(future);
    ASSERT_FALSE(failure) << audiotest::describe(failure);
    EXPECT_TRUE(console.contains(QStringLiteral("⚠️ Audio conversion cancellation requested")));
    // With a 1 ms tolerance a truncated file fails, so the whole one-second input must have been
    // written.
    EXPECT_NEAR(audiotest::decodeSound(output).seconds(), 1.0, 0.001);
}

// A converter destroyed mid-run stops its worker; the output is complete or
// absent, never partial, and the caller's future ends.
TEST(AudioConverterRuns, DestroyedConverterLeavesNoPartialOutput)
{
    testsupport::TempDir dir;
    // A two-second input resampled to 96 kHz 24-bit AIFF with a -1 dBFS target gives the worker
    // more to do, so the reset below falls during the run.
    const QString input = makeInput(dir, 2.0);
    const QString output = dir.file(QStringLiteral("out.aiff"));
    auto converter = std::make_unique<AudioConverter>();
    QFuture<void> future = converter->extractAudio(input, output, AudioFormat::aiff,
        settings(AudioCodec::pcm, SampleRate::rate96000, BitDepth::depth24, std::nullopt,
            AudioLevelTarget::dbFS(-1.0f)));
    // Destroying the converter must end its work before returning, since the future is expected
    // finished on the very next line.
    converter.reset();
    EXPECT_TRUE(future.isFinished());
    // Either outcome is accepted, but an output that exists must decode to the full two seconds.
    if (QFileInfo::exists(output)) {
        EXPECT_NEAR(audiotest::decodeSound(output).seconds(), 2.0, 0.001);
    }
}

TEST(AudioConverterRuns, MemoryPressureCleansUpTheMemoryManager)
{
    // Tracks and then releases one buffer so that it returns to the manager's pool; from an empty
    // manager the pool size returned is 1.
    auto pooledBuffer = [](MemoryManager& manager) {
        auto buffer = std::make_shared<platform::media::SampleBuffer>();
        manager.trackBuffer(buffer);
        manager.releaseBuffer(buffer);
        return manager.bufferPoolSize();
    };
    MemoryManager shared;
    // Given a pointer, the converter uses that manager (checked by address); default-constructed,
    // it owns one with the limits 50 and 20 checked below.
    AudioConverter withShared(&shared);
    AudioConverter withOwn;
    EXPECT_EQ(&withShared.memoryManager(), &shared);
    ASSERT_EQ(pooledBuffer(shared), 1);
    ASSERT_EQ(pooledBuffer(withOwn.memoryManager()), 1);
    EXPECT_EQ(withOwn.memoryManager().maxBufferPoolSize(), 50);
    EXPECT_EQ(withOwn.memoryManager().maxActiveBuffers(), 20);

    // processEvents lets any queued delivery of the notification run before the pools are checked;
    // both must then be empty.
    platform::foundation::NotificationHub::instance().postMemoryPressureDetected();
    QCoreApplication::processEvents();
    EXPECT_EQ(shared.bufferPoolSize(), 0);
    EXPECT_EQ(withOwn.memoryManager().bufferPoolSize(), 0);
}

} // namespace
