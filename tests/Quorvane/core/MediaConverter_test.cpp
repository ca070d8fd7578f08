/*
 * Tests MediaConverter's batch flow: files go to the engine one call at a time, each file's
 * progress reaches the tracker and the per-file bookkeeping, and the first failure ends the batch
 * with its alert text. Other tests cover Stop and Pause acting between files, a refused second
 * batch while one still runs, and late answers from the engine or the file thread being dropped.
 * The fixture's start always converts into dir/out, beside no source. Tests answer h.engine's
 * calls by index and advance h.clock to reach timed behaviour. Parameterised suites cover each
 * failure kind, Stop before or after a heartbeat, and Stop while a file's placement is still on
 * the file thread.
 */
#include "Quorvane/core/MediaConverter.h"

#include "BatchTestSupport.h"
#include "BookkeepingPrinters.h"
#include "ConversionEngine/errors/ConversionError.h"
#include "platform/foundation/Console.h"
#include "platform/media/MediaError.h"
#include "support/RecordingFileSystemCalls.h"
#include "support/TempDir.h"
#include "support/Utf8String.h"

#include <QSemaphore>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace Quorvane;
using namespace batchtests;
using ConversionEngine::ConversionError;
using ConversionEngine::ConversionPhase;
using platform::foundation::Console;
using platform::media::MediaError;
using platform::media::MediaException;

namespace
{

using testsupport::s;

// Builds a MediaException with the unknown code, the given description and its last field empty.
// The failure texts below show that only the description reaches the messages.
MediaException mediaError(const QString& description)
{
    return MediaException(MediaError { platform::media::kMediaErrorDomain,
        platform::media::MediaErrorCode::unknown, description, std::nullopt });
}

// Used where a batch converts inputs whose outputs an earlier batch already wrote, so the existing
// outputs don't stop it.
FileOptions overwriting()
{
    FileOptions options;
    options.overwriteExisting = true;
    return options;
}

class MediaConverterTest : public ::testing::Test
{
protected:
    // Input files with a little content each, in the test's folder.
    QStringList makeInputs(int count, const QString& extension = QStringLiteral("mp3"))
    {
        QStringList files;
        for (int i = 0; i < count; ++i)
            files << writeFile(dir.file(QStringLiteral("in%1.%2").arg(i + 1).arg(extension)),
                QByteArray(100, 'x'));
        return files;
    }

    // Always converts with useSourceDirectory off into outputFolder(). FileOptions default to {},
    // so an existing output stops the batch unless the test passes overwriting.
    QFuture<void> start(const QStringList& files,
        const ConversionSettings& settings = wavSettings(), const FileOptions& options = {},
        const DeinterlacingMap& deinterlacing = {},
        const AudioLevelTarget& level = AudioLevelTarget::none())
    {
        QFuture<void> batch = converter().convertFiles(
            files, settings, options, outputFolder(), deinterlacing, level, false, h.onError());
        settleFileWork();
        return batch;
    }

    // mkpath also succeeds when out already exists, so every call returns the same ready folder.
    QString outputFolder()
    {
        QDir().mkpath(dir.file(QStringLiteral("out")));
        return dir.file(QStringLiteral("out"));
    }

    MediaConverter& converter() { return *h.converter; }
    ConversionEngine::EnhancedProgressTracker& tracker()
    {
        return *converter().enhancedProgressTracker();
    }
    BatchProgressManager& bookkeeping() { return *converter().batchProgressManager(); }
    FileConversionProgress record(int index) { return bookkeeping().fileProgresses().at(index); }

    testsupport::TempDir dir;
    Console::Capture console;
    BatchHarness h;
};

TEST_F(MediaConverterTest, BatchRelaysEachFilesProgressAndCompletes)
{
    const QStringList files = makeInputs(3);
    const QFuture<void> batch = start(files);

    EXPECT_TRUE(converter().isConverting());
    EXPECT_TRUE(converter().isBatchRunning());
    EXPECT_TRUE(tracker().isActive());
    EXPECT_EQ(bookkeeping().fileProgresses().size(), 3);
    // Only one engine call exists while the first file runs; the next call opens after the first
    // succeeds.
    ASSERT_EQ(h.engine->calls.size(), 1u);
    EXPECT_TRUE(h.engine->last().audio);
    EXPECT_EQ(h.engine->last().input, files[0]);
    EXPECT_EQ(h.engine->last().output, dir.file(s("out/in1.wav")));
    EXPECT_EQ(h.engine->last().audioFormat, ConversionEngine::AudioFormat::wav);
    EXPECT_EQ(h.engine->last().audioSettings->codec, ConversionEngine::AudioCodec::pcm);

    h.engine->succeed(0);
    ASSERT_TRUE(processEventsUntil([&] { return h.engine->calls.size() == 2; }));
    h.engine->last().progress(0.5);

    // (0.5 + 1) / 3: the second file moves the bar from 1/3 to 2/3.
    EXPECT_DOUBLE_EQ(tracker().progress(), 0.5);
    EXPECT_EQ(tracker().statusMessage(), s("(2/3) Converting in2.mp3..."));
    // The tracker's phase and the record's status report processingVideo, even in this wav batch.
    EXPECT_EQ(tracker().currentPhase(), ConversionPhase::processingVideo);
    EXPECT_DOUBLE_EQ(record(1).progress, 0.5);
    EXPECT_EQ(record(1).status, FileConversionStatus::processing(ConversionPhase::processingVideo));
    EXPECT_EQ(record(0).status, FileConversionStatus::completed(dir.file(s("out/in1.wav"))));

    h.engine->succeed(1);
    ASSERT_TRUE(processEventsUntil([&] { return h.engine->calls.size() == 3; }));
    h.engine->succeed(2);
    ASSERT_TRUE(waitFor(batch));

    EXPECT_FALSE(converter().isBatchRunning());
    EXPECT_FALSE(converter().isConverting());
    EXPECT_TRUE(h.errors.isEmpty());
    EXPECT_EQ(tracker().statusMessage(), s("✅ 3 files converted successfully."));
    EXPECT_EQ(bookkeeping().batchStats().completedFiles, 3);
    // Checks that the batch released its memory statistics refresh once it ended.
    EXPECT_FALSE(bookkeeping().canPause()); // the batch was completed
    EXPECT_FALSE(bookkeeping().isRefreshingMemoryStats());

    // The mirrors catch up with the tracker's completion afterwards.
    processPendingEvents();
    EXPECT_DOUBLE_EQ(converter().progress(), 1.0);
    EXPECT_EQ(converter().progressMessage(), s("✅ 3 files converted successfully."));
    h.clock.advance(1.0); // the tracker stops a second after completing
    processPendingEvents();
    EXPECT_FALSE(converter().isConverting());
}

TEST_F(MediaConverterTest, EmptyListCompletesAtOnce)
{
    // An empty list finishes the future synchronously and reports zero files as a success.
    const QFuture<void> batch = start({});
    EXPECT_TRUE(batch.isFinished());
    EXPECT_TRUE(h.engine->calls.empty());
    EXPECT_TRUE(h.errors.isEmpty());
    EXPECT_EQ(tracker().statusMessage(), s("✅ 0 files converted successfully."));
    EXPECT_EQ(bookkeeping().batchStats().totalFiles, 0);
    EXPECT_FALSE(bookkeeping().isRefreshingMemoryStats());
}

TEST_F(MediaConverterTest, VideoFilesGetTheirDeinterlacingEntryAndMappedSettings)
{
    const QStringList files = makeInputs(2, QStringLiteral("mov"));
    ConversionSettings settings = mp4Settings();
    settings.videoSettings.codec = VideoCodec::h265;
    settings.videoSettings.resolution = VideoResolution::p720;
    settings.interlacingHandlingMode = InterlacingHandlingMode::makeProgressive;
    // Only the second file has an entry in the deinterlacing map, so the first reaches the engine
    // with none.
    const ConversionEngine::DeinterlacingSettings yadif { true,
        ConversionEngine::DeinterlacingMethod::yadif, std::nullopt, true };
    FileOptions options;
    options.includeSettingsInFilename = true;

    h.engine->finishAtOnce = true;
    const QFuture<void> batch = start(
        files, settings, options, { { files[1], yadif } }, AudioLevelTarget::integratedLUFS(-23));
    ASSERT_TRUE(waitFor(batch));

    ASSERT_EQ(h.engine->calls.size(), 2u);
    const EngineCall& first = h.engine->calls[0];
    EXPECT_FALSE(first.audio);
    EXPECT_EQ(first.deinterlacing, std::nullopt);
    // h265 maps to the engine's hevc and p720 to hd720. The sound parts come from mp4Settings,
    // since they are not set here.
    EXPECT_EQ(first.videoSettings->codec, ConversionEngine::VideoCodec::hevc);
    EXPECT_EQ(first.videoSettings->resolution, ConversionEngine::VideoResolution::hd720);
    EXPECT_EQ(first.videoSettings->outputFormat, ConversionEngine::VideoFormat::mp4);
    EXPECT_EQ(h.engine->calls[1].deinterlacing, yadif);
    // The sound is re-encoded as chosen, at the level target the name carries.
    const ConversionEngine::VideoSoundSettings& sound = first.videoSettings->sound;
    EXPECT_FALSE(sound.passthrough);
    ASSERT_TRUE(sound.encoding);
    EXPECT_EQ(sound.encoding->codec, ConversionEngine::AudioCodec::aac);
    EXPECT_EQ(sound.encoding->bitrate, ConversionEngine::AudioBitrate::kbps128);
    EXPECT_EQ(sound.encoding->sampleRate, ConversionEngine::SampleRate::rate48000);
    EXPECT_EQ(sound.encoding->levelProcessing, AudioLevelTarget::integratedLUFS(-23));
    // The name tags follow the settings, and only the deinterlaced second file gains
    // "Progressive".
    EXPECT_EQ(
        QFileInfo(first.output).fileName(), s("in1 (H.265_720p_CRF23_AAC_128k_48kHz_LUFS-23).mp4"));
    EXPECT_EQ(QFileInfo(h.engine->calls[1].output).fileName(),
        s("in2 (H.265_720p_CRF23_Progressive_AAC_128k_48kHz_LUFS-23).mp4"));
}

TEST_F(MediaConverterTest, KeepOriginalHandsNoDeinterlacingToTheEngine)
{
    const QStringList files = makeInputs(1, QStringLiteral("mov"));
    ConversionSettings settings = mp4Settings();
    // keepOriginal overrides the map: although the file has an entry, the engine gets no
    // deinterlacing and the name has no "Progressive".
    settings.interlacingHandlingMode = InterlacingHandlingMode::keepOriginal;
    const ConversionEngine::DeinterlacingSettings yadif { true,
        ConversionEngine::DeinterlacingMethod::yadif, std::nullopt, true };
    FileOptions options;
    options.includeSettingsInFilename = true;

    h.engine->finishAtOnce = true;
    const QFuture<void> batch
        = start(files, settings, options, { { files[0], yadif } }, AudioLevelTarget::none());
    ASSERT_TRUE(waitFor(batch));

    ASSERT_EQ(h.engine->calls.size(), 1u);
    EXPECT_EQ(h.engine->calls[0].deinterlacing, std::nullopt);
    EXPECT_FALSE(QFileInfo(h.engine->calls[0].output).fileName().contains(s("Progressive")));
}

TEST_F(MediaConverterTest, PassthroughAsksTheEngineToCopyTheSound)
{
    const QStringList files = makeInputs(1, QStringLiteral("mov"));
    ConversionSettings settings = mp4Settings();
    settings.audioHandling = AudioHandlingMode::passthrough;

    h.engine->finishAtOnce = true;
    // Passthrough drops the level target from both the engine's sound settings and the file name,
    // even though the batch was given one.
    const QFuture<void> batch = start(files, settings, FileOptions { true, false, false }, {},
        AudioLevelTarget::integratedLUFS(-23));
    ASSERT_TRUE(waitFor(batch));

    ASSERT_EQ(h.engine->calls.size(), 1u);
    const ConversionEngine::VideoSoundSettings& sound = h.engine->calls[0].videoSettings->sound;
    EXPECT_TRUE(sound.passthrough);
    EXPECT_FALSE(sound.encoding);
    // The name tells what the file holds: copied sound, no level target.
    const QString name = QFileInfo(h.engine->calls[0].output).fileName();
    EXPECT_TRUE(name.contains(s("_Passthrough)"))) << name.toStdString();
    EXPECT_FALSE(name.contains(s("LUFS"))) << name.toStdString();
}

// ---- The first failure ends the batch --------------------------------------------------

struct FailureCase {
    const char* name;
    bool audio;
    // Makes the call at the given index end the way this case needs.
    std::function<void(FakeBatchEngine&, size_t)> fail;
    // The message holds the description, a blank line and the advice; trackerText holds the
    // description alone.
    const char* message; // for the alert and the bookkeeping
    const char* trackerText; // after "❌ " in the tracker's status
};

// Combines the fixture with the list of failure cases below.
class FirstFailure : public MediaConverterTest, public ::testing::WithParamInterface<FailureCase>
{
};

TEST_P(FirstFailure, StopsTheBatchWithTheAlertText)
{
    const FailureCase& c = GetParam();
    const QStringList files = makeInputs(3);
    const QFuture<void> batch = start(files, c.audio ? wavSettings() : mp4Settings());
    // The first file succeeds and the second fails, so the test can check that the third never
    // starts and stays pending.
    h.engine->succeed(0);
    ASSERT_TRUE(processEventsUntil([&] { return h.engine->calls.size() == 2; }));
    c.fail(*h.engine, 1);
    ASSERT_TRUE(waitFor(batch));

    ASSERT_EQ(h.errors.size(), 1);
    EXPECT_EQ(h.errors[0], s(c.message));
    EXPECT_EQ(h.engine->calls.size(), 2u) << "no file after the failure";
    EXPECT_FALSE(tracker().isActive());
    EXPECT_EQ(tracker().statusMessage(), s("❌ ") + s(c.trackerText));
    EXPECT_TRUE(tracker().detailedMetrics().isFailed);
    EXPECT_TRUE(record(0).status.kind() == FileConversionStatus::Kind::completed);
    EXPECT_EQ(record(1).status, FileConversionStatus::failed(s(c.message)));
    EXPECT_EQ(record(2).status, FileConversionStatus::pending());
    EXPECT_EQ(bookkeeping().batchStats().failedFiles, 1);
    // Because completeBatch was not called, canPause still reports true after the failure.
    EXPECT_TRUE(bookkeeping().canPause()) << "completeBatch is not called after a failure";
    EXPECT_FALSE(converter().isBatchRunning());
    processPendingEvents();
    EXPECT_FALSE(converter().isConverting());
}

INSTANTIATE_TEST_SUITE_P(MediaConverter, FirstFailure,
    ::testing::Values(
        FailureCase { "VideoEngineError", false,
            [](FakeBatchEngine& e, size_t i) {
                // A codec error keeps its own text and gains advice after a blank line.
                e.fail(i, ConversionError::codecNotSupported(s("hevc")));
            },
            "Codec 'hevc' is not supported on this system\n\nTry using a different codec or "
            "update your system.",
            "Codec 'hevc' is not supported on this system" },
        FailureCase { "VideoOtherError", false,
            [](FakeBatchEngine& e, size_t i) { e.fail(i, mediaError(s("Muxer broke"))); },
            "An unexpected error occurred: Muxer broke",
            "An unexpected error occurred: Muxer broke" },
        FailureCase { "AudioOtherError", true,
            [](FakeBatchEngine& e, size_t i) { e.fail(i, mediaError(s("Decoder broke"))); },
            "Conversion failed: Audio extraction failed: Decoder broke\n\nTry using different "
            "conversion settings or check the input file.",
            "Conversion failed: Audio extraction failed: Decoder broke" },
        FailureCase { "AudioNoSound", true,
            [](FakeBatchEngine& e, size_t i) {
                // The engine's missing-audio-track text is turned into the invalid-structure alert
                // about an absent audio track.
                e.fail(i, ConversionError::conversionFailed(s("No audio track found in file")));
            },
            "Invalid file structure: The selected video file does not contain an audio track. "
            "Please choose a video file with audio or select a different file.\n\nThe file may "
            "be corrupted. Try with a different file.",
            "Invalid file structure: The selected video file does not contain an audio track. "
            "Please choose a video file with audio or select a different file." },
        FailureCase { "AudioCorrupted", true,
            [](FakeBatchEngine& e, size_t i) {
                e.fail(i, ConversionError::invalidFileStructure(s("header corrupted")));
            },
            "Invalid file structure: The file appears to be corrupted or damaged. Please try "
            "with a different file.\n\nThe file may be corrupted. Try with a different file.",
            "Invalid file structure: The file appears to be corrupted or damaged. Please try "
            "with a different file." },
        FailureCase { "AudioEngineErrorUnchanged", true,
            [](FakeBatchEngine& e, size_t i) {
                e.fail(i, ConversionError::insufficientDiskSpace(500, 20));
            },
            "Insufficient disk space. Required: 500MB, Available: 20MB\n\nFree up disk space "
            "or choose a different output location.",
            "Insufficient disk space. Required: 500MB, Available: 20MB" },
        FailureCase { "CancelledFuture", false,
            [](FakeBatchEngine& e, size_t i) {
                // Cancels the call's future and finishes it without a result, marking it finished
                // so no later loop answers it again. The batch reports this as a cancellation.
                e.calls.at(i).promise->future().cancel();
                e.calls.at(i).finished = true;
                e.calls.at(i).promise->finish();
            },
            "Conversion was cancelled\n\nRestart the conversion if needed.",
            "Conversion was cancelled" }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MediaConverterTest, AudioFailureConsoleLines)
{
    // Two one-file batches; the engine's call list is shared, so the second batch's call has index
    // 1.
    const QFuture<void> batch = start(makeInputs(1));
    h.engine->fail(0, mediaError(s("Input/output error")));
    ASSERT_TRUE(waitFor(batch));
    EXPECT_TRUE(console.contains(s("❌ Unexpected audio conversion error: Input/output error")));

    const QFuture<void> second = start(makeInputs(1));
    h.engine->fail(1, ConversionError::conversionFailed(s("bad")));
    ASSERT_TRUE(waitFor(second));
    EXPECT_TRUE(console.contains(s("❌ Audio conversion error: Conversion failed: bad")));
    // A second batch after a failed one starts cleanly.
    EXPECT_EQ(h.errors.size(), 2);
    EXPECT_EQ(bookkeeping().batchStats().totalFiles, 1);
}

// ---- Stop ------------------------------------------------------------------------------------

class StopDuringSecondFile : public MediaConverterTest, public ::testing::WithParamInterface<bool>
{
};

TEST_P(StopDuringSecondFile, FinishesItAndStopsBeforeTheThird)
{
    // When true, the clock passes a heartbeat after Stop, and the tracker must already be inactive
    // by then.
    const bool heartbeatPassed = GetParam();
    const QFuture<void> batch = start(makeInputs(4));
    h.engine->succeed(0);
    ASSERT_TRUE(processEventsUntil([&] { return h.engine->calls.size() == 2; }));

    // Stop turns isConverting off and resets the progress at once, but the running file continues
    // and the batch stays running.
    converter().cancelConversion();
    EXPECT_TRUE(console.contains(s("⏹️ Cancellation requested via MediaConverter")));
    EXPECT_FALSE(converter().isConverting());
    EXPECT_DOUBLE_EQ(converter().progress(), 0.0);
    EXPECT_EQ(converter().progressMessage(), s("Conversion cancelled"));
    EXPECT_TRUE(converter().isBatchRunning()) << "the running file still finishes";
    if (heartbeatPassed) {
        h.clock.advance(0.25);
        EXPECT_FALSE(tracker().isActive());
    }

    // The running file's progress still reaches the bookkeeping after Stop,
    // but no longer the tracker, whose last line is the stop's.
    const double stoppedAt = tracker().progress();
    h.engine->last().progress(0.8);
    EXPECT_DOUBLE_EQ(tracker().progress(), stoppedAt);
    EXPECT_DOUBLE_EQ(record(1).progress, 0.8);
    h.engine->succeed(1);
    ASSERT_TRUE(waitFor(batch));

    EXPECT_EQ(h.engine->calls.size(), 2u);
    // The batch stops before the third of four files, which stays pending, and no error is
    // reported.
    EXPECT_TRUE(console.contains(s("⏹️ Conversion cancelled before processing file 3/4")));
    EXPECT_TRUE(record(1).status.kind() == FileConversionStatus::Kind::completed);
    EXPECT_EQ(record(2).status, FileConversionStatus::pending());
    EXPECT_TRUE(h.errors.isEmpty());
    EXPECT_TRUE(bookkeeping().canPause()) << "completeBatch is not called after Stop";
    h.clock.advance(0.25);
    processPendingEvents();
    EXPECT_FALSE(converter().isConverting());
    EXPECT_FALSE(tracker().isActive());
    // The stop's text, also when the running file's progress came after it.
    EXPECT_EQ(tracker().statusMessage(), s("❌ Conversion cancelled by user"));
    EXPECT_EQ(converter().progressMessage(), s("❌ Conversion cancelled by user"));
}

INSTANTIATE_TEST_SUITE_P(MediaConverter, StopDuringSecondFile, ::testing::Bool(),
    [](const auto& info) { return info.param ? "AfterHeartbeat" : "BeforeHeartbeat"; });

// Stop pressed while a file's placement is still on the file thread (a slow
// drive): that file is not converted, its temporary goes, the batch ends
// before it as a stopped one. For the first file, and for the second.
class StopWhilePlanned : public MediaConverterTest, public ::testing::WithParamInterface<int>
{
};

TEST_P(StopWhilePlanned, StopsBeforeThatFileConverts)
{
    const int stoppedAt = GetParam();
    // The semaphore starts empty, so the queued acquire blocks the file thread until the test
    // calls release.
    QSemaphore fileThreadBusy;
    // For the first file, the file thread is blocked before the batch starts, so that file's
    // placement waits behind it.
    if (stoppedAt == 0)
        onFileThread([&fileThreadBusy] { fileThreadBusy.acquire(); });
    const QFuture<void> batch = converter().convertFiles(makeInputs(3), wavSettings(),
        overwriting(), outputFolder(), {}, AudioLevelTarget::none(), false, h.onError());
    // For the second file, the first engine call already exists. The block is queued, then the
    // first file succeeds, so its publishing and the next placement wait.
    if (stoppedAt == 1) {
        settleFileWork();
        ASSERT_EQ(h.engine->calls.size(), 1u);
        onFileThread([&fileThreadBusy] { fileThreadBusy.acquire(); });
        h.engine->succeed(0);
        processPendingEvents(); // the output goes in place behind the busy step
    }
    converter().cancelConversion();
    fileThreadBusy.release();
    ASSERT_TRUE(waitFor(batch));
    settleFileWork();

    // The stopped file never reaches the engine, so the call count equals its index.
    EXPECT_EQ(h.engine->calls.size(), size_t(stoppedAt));
    EXPECT_TRUE(console.contains(
        s("⏹️ Conversion cancelled before processing file %1/3").arg(stoppedAt + 1)));
    EXPECT_EQ(record(stoppedAt).status, FileConversionStatus::pending());
    EXPECT_TRUE(h.errors.isEmpty());
    // Only the first file's finished output stays in out; a placement that was stopped leaves no
    // temporary.
    EXPECT_EQ(QDir(outputFolder()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot),
        stoppedAt == 1 ? QStringList { s("in1.wav") } : QStringList {})
        << "no temporary is left";
}

INSTANTIATE_TEST_SUITE_P(MediaConverter, StopWhilePlanned, ::testing::Values(0, 1),
    [](const auto& info) { return info.param == 0 ? "FirstFile" : "SecondFile"; });

TEST_F(MediaConverterTest, StopDuringTheLastFileEndsAsSuccess)
{
    const QFuture<void> batch = start(makeInputs(2));
    h.engine->succeed(0);
    ASSERT_TRUE(processEventsUntil([&] { return h.engine->calls.size() == 2; }));
    // Stop during the last file leaves no file to skip, so the batch ends as a success with both
    // files completed.
    converter().cancelConversion();
    h.engine->succeed(1);
    ASSERT_TRUE(waitFor(batch));
    EXPECT_EQ(tracker().statusMessage(), s("✅ 2 files converted successfully."));
    EXPECT_EQ(bookkeeping().batchStats().completedFiles, 2);
    EXPECT_TRUE(h.errors.isEmpty());
}

TEST_F(MediaConverterTest, SecondBatchIsRefusedUntilTheStoppedOneHasEnded)
{
    const QStringList files = makeInputs(2);
    const QFuture<void> first = start(files);
    // Stop turns isConverting off while the first file still runs, so the batch has not ended.
    converter().cancelConversion();
    ASSERT_FALSE(converter().isConverting());

    // Convert is pressed again at once: the stopped batch has not ended yet.
    const QFuture<void> refused = start(files);
    EXPECT_TRUE(refused.isFinished());
    ASSERT_EQ(h.errors.size(), 1);
    EXPECT_EQ(h.errors[0], MediaConverter::batchAlreadyRunningMessage());
    EXPECT_EQ(h.engine->calls.size(), 1u);
    EXPECT_EQ(bookkeeping().fileProgresses().size(), 2);
    EXPECT_TRUE(converter().isBatchRunning());

    // The spy must see exactly one change of isBatchRunning, to false, when the stopped batch
    // ends.
    QSignalSpy runningChanged(&converter(), &MediaConverter::isBatchRunningChanged);
    h.engine->succeed(0);
    ASSERT_TRUE(waitFor(first));
    EXPECT_EQ(h.engine->calls.size(), 1u);
    ASSERT_EQ(runningChanged.size(), 1);
    EXPECT_FALSE(runningChanged[0][0].toBool());

    // Now a new batch runs to its end, through heartbeats, unaffected by the old Stop.
    const QFuture<void> second = start(files, wavSettings(), overwriting());
    EXPECT_TRUE(tracker().isActive());
    h.clock.advance(1.0);
    h.engine->succeed(1);
    ASSERT_TRUE(processEventsUntil([&] { return h.engine->calls.size() == 3; }));
    h.clock.advance(1.0);
    h.engine->succeed(2);
    ASSERT_TRUE(waitFor(second));
    EXPECT_EQ(tracker().statusMessage(), s("✅ 2 files converted successfully."));
    EXPECT_EQ(h.errors.size(), 1);
}

TEST_F(MediaConverterTest, BatchStartedWithinASecondOfTheLastOneRunsToItsEnd)
{
    const QStringList files = makeInputs(2);
    // The first batch converts one file at once; its tracker is due to stop a second after
    // completing.
    h.engine->finishAtOnce = true;
    ASSERT_TRUE(waitFor(start(files.mid(0, 1))));
    h.engine->finishAtOnce = false;

    h.clock.advance(0.5);
    const QFuture<void> second = start(files, wavSettings(), overwriting());
    // Half a second plus one passes the first batch's stop moment. The second batch's tracker must
    // stay active through it.
    h.clock.advance(1.0); // past the moment the first batch's tracker was to stop
    processPendingEvents();
    EXPECT_TRUE(tracker().isActive());
    EXPECT_TRUE(converter().isConverting());

    h.engine->succeed(1);
    ASSERT_TRUE(processEventsUntil([&] { return h.engine->calls.size() == 3; }));
    h.engine->succeed(2);
    ASSERT_TRUE(waitFor(second));
    EXPECT_EQ(bookkeeping().batchStats().completedFiles, 2);
    EXPECT_FALSE(console.contains(s("⏹️ Conversion cancelled before processing file 2/2")));
}

// ---- Progress after a file has ended ----------------------------------------------------------

TEST_F(MediaConverterTest, ProgressArrivingAfterAFileEndedIsDropped)
{
    const QFuture<void> batch = start(makeInputs(3));
    // Keeps the first file's channel so it can be called again after that file has ended.
    const ProgressChannel firstChannel = h.engine->calls[0].progress;
    firstChannel(0.4);
    h.engine->succeed(0);
    ASSERT_TRUE(processEventsUntil([&] { return h.engine->calls.size() == 2; }));
    h.engine->last().progress(0.2);
    const double before = tracker().progress();

    // The late 0.9 must leave the completed record at 1.0, and the tracker's figure and text
    // unchanged.
    firstChannel(0.9); // a late value of the finished first file
    EXPECT_TRUE(record(0).status.kind() == FileConversionStatus::Kind::completed);
    EXPECT_DOUBLE_EQ(record(0).progress, 1.0);
    EXPECT_DOUBLE_EQ(tracker().progress(), before);
    EXPECT_EQ(tracker().statusMessage(), s("(2/3) Converting in2.mp3..."));

    // Values that are not numbers never reach the figures either.
    h.engine->last().progress(std::numeric_limits<double>::quiet_NaN());
    h.engine->last().progress(std::numeric_limits<double>::infinity());
    EXPECT_DOUBLE_EQ(record(1).progress, 0.2);
    EXPECT_TRUE(std::isfinite(tracker().progress()));

    const ProgressChannel secondChannel = h.engine->last().progress;
    h.engine->fail(1, ConversionError::conversionFailed(s("broken")));
    ASSERT_TRUE(waitFor(batch));
    // A value after a failure is dropped as well: the failed record keeps 0.2.
    secondChannel(0.7); // late value of the failed file
    EXPECT_TRUE(record(1).status.kind() == FileConversionStatus::Kind::failed);
    EXPECT_DOUBLE_EQ(record(1).progress, 0.2);
}

TEST_F(MediaConverterTest, ProgressFromAWorkerThreadArrivesOnTheGuiThread)
{
    const QFuture<void> batch = start(makeInputs(1));
    const ProgressChannel channel = h.engine->last().progress;
    // Calls the channel from another thread. Right after that thread ends, the record is still
    // unchanged, and the value arrives only when the main thread's events are processed.
    QThread* worker = QThread::create([channel] { channel(0.6); });
    worker->start();
    worker->wait();
    delete worker;
    EXPECT_DOUBLE_EQ(record(0).progress, 0.0) << "not delivered on the worker";
    ASSERT_TRUE(processEventsUntil([&] { return record(0).progress == 0.6; }));
    h.engine->succeed(0);
    ASSERT_TRUE(waitFor(batch));
}

// ---- Pause -----------------------------------------------------------------------------------

TEST_F(MediaConverterTest, PausedBatchHoldsBeforeItsNextFileUntilResumed)
{
    const QFuture<void> batch = start(makeInputs(3));
    // Pause takes effect between files: the running first file finishes and is published, but file
    // 2 does not start.
    bookkeeping().pauseBatch();
    h.engine->succeed(0); // the running file finishes
    settleFileWork(); // and is put in place
    // Ten seconds of clock keep heartbeats running; the batch stays running and converting while
    // it is held.
    h.clock.advance(10.0); // heartbeats go on while held
    processPendingEvents();

    EXPECT_EQ(h.engine->calls.size(), 1u);
    EXPECT_TRUE(console.contains(s("⏸️ Batch paused before file 2/3")));
    EXPECT_TRUE(converter().isBatchRunning());
    EXPECT_TRUE(converter().isConverting());
    EXPECT_FALSE(batch.isFinished());

    // Resume starts the held second file, prints the resumed line, and the batch then runs on to
    // three completed files.
    bookkeeping().resumeBatch();
    ASSERT_TRUE(processEventsUntil([&] { return h.engine->calls.size() == 2; }));
    EXPECT_TRUE(console.contains(s("▶️ Batch resumed")));
    h.engine->succeed(1);
    ASSERT_TRUE(processEventsUntil([&] { return h.engine->calls.size() == 3; }));
    h.engine->succeed(2);
    ASSERT_TRUE(waitFor(batch));
    EXPECT_EQ(bookkeeping().batchStats().completedFiles, 3);
}

TEST_F(MediaConverterTest, StopWhileHeldEndsTheBatch)
{
    const QFuture<void> batch = start(makeInputs(3));
    h.engine->succeed(0);
    ASSERT_TRUE(processEventsUntil([&] { return h.engine->calls.size() == 2; }));
    // Pausing during the second file holds the batch before the third once the second succeeds.
    bookkeeping().pauseBatch();
    h.engine->succeed(1);
    processPendingEvents();
    ASSERT_EQ(h.engine->calls.size(), 2u);

    // Stop while held ends the batch. It clears the paused state, and Pause and Resume both become
    // unavailable.
    converter().cancelConversion();
    // A stopped batch offers no Resume, and its Stop is no resume.
    EXPECT_FALSE(bookkeeping().isPaused());
    EXPECT_FALSE(bookkeeping().canResume());
    EXPECT_FALSE(bookkeeping().canPause());
    ASSERT_TRUE(waitFor(batch));
    EXPECT_EQ(h.engine->calls.size(), 2u);
    EXPECT_TRUE(console.contains(s("⏹️ Conversion cancelled before processing file 3/3")));
    // Stop releases the hold without counting as a resume, so no resumed line is printed.
    EXPECT_FALSE(console.contains(s("▶️ Batch resumed")));
    EXPECT_FALSE(bookkeeping().canResume());
    EXPECT_TRUE(h.errors.isEmpty());
    EXPECT_FALSE(converter().isBatchRunning());

    // Resuming afterwards starts nothing.
    bookkeeping().resumeBatch();
    processPendingEvents();
    EXPECT_EQ(h.engine->calls.size(), 2u);
}

// An empty folder would mean the root, a relative one the program's working
// folder: both are refused before anything is converted, naming the folder.
TEST_F(MediaConverterTest, EmptyOrRelativeOutputFolderIsRefused)
{
    struct Case {
        QString folder;
        QString named;
    };
    // The empty folder is reported as "(no folder chosen)"; the relative one is reported by its
    // own text.
    for (const Case& c : { Case { QString(), s("(no folder chosen)") },
             Case { s("exports/audio"), s("exports/audio") } }) {
        SCOPED_TRACE(c.folder.toStdString());
        // Errors are cleared each pass, so exactly one refusal is counted per folder.
        h.errors.clear();
        const QFuture<void> batch = converter().convertFiles(makeInputs(2), wavSettings(), {},
            c.folder, {}, AudioLevelTarget::none(), false, h.onError());
        ASSERT_TRUE(waitFor(batch));
        EXPECT_TRUE(h.engine->calls.empty());
        ASSERT_EQ(h.errors.size(), 1);
        EXPECT_TRUE(h.errors[0].startsWith(s("Cannot write to output location: ") + c.named))
            << h.errors[0].toStdString();
        // The first record is marked failed even though no engine call was made.
        EXPECT_EQ(record(0).status.kind(), FileConversionStatus::Kind::failed);
    }
}

// ---- Bookkeeping ---------------------------------------------------------------------------

TEST_F(MediaConverterTest, BookkeepingRecordsEveryFilesFigures)
{
    const QStringList files { writeFile(dir.file(s("a.mp3")), QByteArray(1000, 'a')),
        writeFile(dir.file(s("b.mp3")), QByteArray(3000, 'b')) };
    const QFuture<void> batch = start(files);
    EXPECT_EQ(bookkeeping().batchStats().totalFiles, 2);
    // 1000 plus 3000 bytes gives a total input size of 4000.
    EXPECT_EQ(bookkeeping().batchStats().totalInputSize, 4000);

    h.clock.advance(1.0);
    // The first progress value, at one second, starts the file's clock. The second value, at three
    // seconds, has taken two seconds for a quarter.
    h.engine->last().progress(0.25); // starts the file's clock
    h.clock.advance(2.0);
    h.engine->last().progress(0.5);
    // The test expects two seconds remaining after half of the file was done in two seconds.
    EXPECT_DOUBLE_EQ(*record(0).timeRemaining, 2.0); // 2 s for half: 2 s to go
    // Speed is half of 1000 bytes over two seconds, divided by 1048576, which is about 0.00024 in
    // MiB per second.
    EXPECT_DOUBLE_EQ(record(0).processingSpeed, 0.5 * 1000 / 2.0 / 1048576);
    // totalProgress is the average of the files' progress: (0.5 + 0) / 2 = 0.25.
    EXPECT_DOUBLE_EQ(bookkeeping().batchStats().totalProgress, 0.25);

    h.engine->succeed(0, QByteArray(500, 'o'));
    ASSERT_TRUE(processEventsUntil([&] { return h.engine->calls.size() == 2; }));
    h.engine->succeed(1, QByteArray(700, 'o'));
    ASSERT_TRUE(waitFor(batch));

    const BatchConversionStats stats = bookkeeping().batchStats();
    EXPECT_EQ(stats.completedFiles, 2);
    EXPECT_EQ(stats.failedFiles, 0);
    // The output sizes are the bytes each success wrote: 500 plus 700.
    EXPECT_EQ(stats.totalOutputSize, 1200);
    EXPECT_DOUBLE_EQ(stats.totalProgress, 1.0);
    EXPECT_EQ(record(0).outputFile, dir.file(s("out/a.wav")));
    EXPECT_EQ(record(1).outputSize, 700);
    EXPECT_TRUE(record(1).endTime.has_value());
}

// Stat'ing every input waits on the drive (many files on a network share):
// the window's thread never does it, not when the batch starts, not for a
// progress value, not when a record is asked its size; the sizes still
// reach every figure that uses them.
TEST_F(MediaConverterTest, InputSizesAreReadOffTheWindowsThreadAndReachTheFigures)
{
    struct Input {
        const char* name;
        std::optional<int> size; // none: no such file
    };
    // The inputs include an empty file and a missing one, both counting as size 0.
    const std::vector<Input> inputs { { "a.mp3", 1000 }, { "empty.mp3", 0 }, { "b.mp3", 3000 },
        { "gone.mp3", std::nullopt } };
    QStringList files;
    for (const Input& input : inputs) {
        files << dir.file(s(input.name));
        if (input.size)
            writeFile(files.last(), QByteArray(*input.size, 'x'));
    }
    testsupport::RecordingFileSystemCalls calls;

    // With the file thread busy, the batch starts all the same, sizes unknown.
    QSemaphore fileThreadBusy;
    // With the file thread blocked, the batch starts with four records but every size is still
    // unknown and shown as 0.
    onFileThread([&fileThreadBusy] { fileThreadBusy.acquire(); });
    const QFuture<void> batch = converter().convertFiles(
        files, wavSettings(), {}, outputFolder(), {}, AudioLevelTarget::none(), false, h.onError());
    EXPECT_EQ(bookkeeping().batchStats().totalFiles, 4);
    EXPECT_EQ(bookkeeping().batchStats().totalInputSize, 0);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(record(i).fileSize(), 0) << i;
    fileThreadBusy.release();

    // Known before the first file's conversion starts.
    settleFileWork();
    ASSERT_EQ(h.engine->calls.size(), 1u);
    EXPECT_EQ(bookkeeping().batchStats().totalInputSize, 4000);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(record(i).fileSize(), inputs[i].size.value_or(0)) << inputs[i].name;

    h.clock.advance(1.0);
    h.engine->last().progress(0.25);
    h.clock.advance(2.0);
    h.engine->last().progress(0.5);
    EXPECT_DOUBLE_EQ(record(0).processingSpeed, 0.5 * 1000 / 2.0 / 1048576);
    EXPECT_EQ(bookkeeping().batchStats().totalInputSize, 4000);

    // Stop and the first file's success must not disturb the sizes already read.
    converter().cancelConversion();
    h.engine->succeed(0);
    ASSERT_TRUE(waitFor(batch));
    settleFileWork();
    EXPECT_EQ(bookkeeping().batchStats().totalInputSize, 4000);
    EXPECT_EQ(record(0).fileSize(), 1000);

    QThread* window = QCoreApplication::instance()->thread();
    const std::vector<testsupport::RecordingFileSystemCalls::Call> stats = calls.stats();
    for (const Input& input : inputs) {
        SCOPED_TRACE(input.name);
        int reads = 0;
        for (const auto& call : stats) {
            // The recorded text is "stat " plus the file name. Each input must be read at least
            // once, and never on the main thread.
            if (call.text == s("stat ") + s(input.name)) {
                ++reads;
                EXPECT_NE(call.thread, window);
            }
        }
        EXPECT_GE(reads, 1);
    }
}

TEST_F(MediaConverterTest, DestroyingTheConverterMidBatchFinishesItsFuture)
{
    const QFuture<void> batch = start(makeInputs(2));
    const ProgressChannel channel = h.engine->last().progress;
    // Destroying the converter finishes the batch future at once, and a later value on a kept
    // channel must reach nothing.
    h.converter.reset();
    EXPECT_TRUE(batch.isFinished());
    channel(0.5); // a converter that outlives nothing is never reached
    processPendingEvents();
}

TEST_F(MediaConverterTest, AnswersFromTheFileThreadOutlivingTheConverterAreDropped)
{
    // The inputs' sizes and the first file's placement are still on the file
    // thread when the converter goes; their answers must reach nothing.
    QSemaphore fileThreadBusy;
    // Blocking the file thread leaves the size reads and the first placement pending when the
    // converter is destroyed.
    onFileThread([&fileThreadBusy] { fileThreadBusy.acquire(); });
    const QFuture<void> batch = converter().convertFiles(makeInputs(2), wavSettings(),
        overwriting(), outputFolder(), {}, AudioLevelTarget::none(), false, h.onError());
    h.converter.reset();
    EXPECT_TRUE(batch.isFinished());
    fileThreadBusy.release();
    // After release, the answers from the file thread must trigger no error callback.
    settleFileWork();
    EXPECT_TRUE(h.errors.empty());
}

} // namespace
