// Converters going away mid-file (the window closing, the program quitting):
// the work stops at once instead of running to the end of the file, and
// nothing is left in the output folder.

#include "AudioConverterTestSupport.h"
#include "VideoConverterTestSupport.h"

#include "ConversionEngine/levels/AudioLevelAnalysis.h"
#include "platform/foundation/Console.h"

#include <QDir>

#include <gtest/gtest.h>

#include <atomic>

namespace
{

using namespace ConversionEngine;
using platform::foundation::Console;

QStringList folderEntries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

// Runs the GUI thread's events until `done` holds or the future has finished.
template <typename Done> void runUntil(const QFuture<void>& future, Done done)
{
    while (!done() && !future.isFinished())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

using ConverterStopVideo = videotest::VideoConverterTest;

TEST_F(ConverterStopVideo, DestroyedMidFileStopsAtTheNextFrameAndLeavesNothing)
{
    testsupport::VideoFixtureOptions options;
    options.durationSeconds = 12.0;
    options.frameRateNumerator = 25;
    options.withAudio = true;
    const QString input = source(QStringLiteral("long.mp4"), options);
    QDir().mkpath(dir.file(QStringLiteral("out")));
    const QString output = dir.file(QStringLiteral("out/long.mp4"));
    Console::Capture console;

    double progress = 0;
    QFuture<void> future
        = start(input, output, videotest::videoSettings(), [&](double value) { progress = value; });
    // The first report of the encoding loop comes after 60 of 300 frames.
    runUntil(future, [&] { return progress > 0.25; });
    ASSERT_FALSE(future.isFinished()) << "the clip was converted before it could be stopped";
    converter.reset();

    EXPECT_TRUE(future.isFinished());
    EXPECT_TRUE(future.isCanceled());
    EXPECT_FALSE(console.contains(QStringLiteral("✅ Conversion completed")));
    EXPECT_FALSE(console.contains(QStringLiteral("✅ CRF conversion completed")));
    EXPECT_TRUE(folderEntries(dir.file(QStringLiteral("out"))).isEmpty())
        << folderEntries(dir.file(QStringLiteral("out"))).join(u' ').toStdString();
}

TEST(ConverterStop, AudioConverterDestroyedMidCopyLeavesNothing)
{
    testsupport::TempDir dir;
    testsupport::AudioFixtureOptions options;
    options.durationSeconds = 60.0;
    options.sampleRate = 96000;
    const QString input = testsupport::makeAudioFile(dir.file(QStringLiteral("in.wav")), options);
    QDir().mkpath(dir.file(QStringLiteral("out")));
    auto converter = std::make_unique<AudioConverter>();
    double progress = 0;
    QFuture<void> future
        = converter->extractAudio(input, dir.file(QStringLiteral("out/song.m4a")), AudioFormat::m4a,
            audiotest::settings(AudioCodec::aac), [&](double value) { progress = value; });
    runUntil(future, [&] { return progress > 0.3; });
    ASSERT_FALSE(future.isFinished());
    converter.reset();
    EXPECT_TRUE(future.isFinished());
    EXPECT_TRUE(folderEntries(dir.file(QStringLiteral("out"))).isEmpty());
}

// The level passes read the whole file before the copy starts; a stop ends
// them at the next buffer, whatever they would have made of the rest.
TEST(ConverterStop, LevelAnalysisEndsAtAStopAsCancelled)
{
    testsupport::TempDir dir;
    testsupport::AudioFixtureOptions options;
    options.durationSeconds = 2.0;
    const QString input = testsupport::makeAudioFile(dir.file(QStringLiteral("in.wav")), options);
    std::atomic<bool> stop { true };
    for (const AudioLevelTarget& target :
        { AudioLevelTarget::dbFS(-1.0f), AudioLevelTarget::integratedLUFS(-23.0f) }) {
        SCOPED_TRACE(testing::Message() << "level kind " << int(target.kind()));
        try {
            AudioLevelAnalysis::measureGains(input, target, &stop);
            ADD_FAILURE() << "a stopped measurement returned gains";
        } catch (const ConversionError& error) {
            EXPECT_EQ(error.errorCase(), ConversionError::Case::cancelled);
        }
    }
    std::atomic<bool> running { false };
    EXPECT_GT(
        AudioLevelAnalysis::measureGains(input, AudioLevelTarget::dbFS(-1.0f), &running).dbfsGain,
        1.0f);
}

} // namespace
