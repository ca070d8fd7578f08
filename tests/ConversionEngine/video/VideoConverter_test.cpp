// What the caller of VideoConverter sees: progress on the channel, the busy
// refusal, the errors and their texts, the status while converting, memory
// pressure, and that a failure leaves no output behind.
#include "VideoConverterTestSupport.h"
#include "support/RecordingFileSystemCalls.h"

#include "platform/foundation/Console.h"
#include "platform/foundation/NotificationHub.h"

#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>

#include <unistd.h>

using namespace videotest;
using platform::foundation::Console;
using testsupport::VideoFixtureOptions;

namespace
{

// Builds a tiny fast-start clip of 160×90 pixels lasting 0.4 s; tests that decode a converted copy
// of it expect 10 frames, so every run stays short.
VideoFixtureOptions smallClip()
{
    VideoFixtureOptions options;
    options.fastStart = true; // a cut keeps the header and loses media data
    options.width = 160;
    options.height = 90;
    options.durationSeconds = 0.4;
    return options;
}

// A clean run reports through the caller's channel: values begin at exactly 0, end at exactly 1
// and never go down; afterwards the converter is idle, its status empty and its own progress at 1.
TEST_F(VideoConverterTest, ProgressRunsThroughItsStepsToOneOnTheChannel)
{
    const QString input = source(QStringLiteral("in.mp4"), smallClip());
    std::vector<double> values;
    const std::exception_ptr failure = convert(input, dir.file(QStringLiteral("out.mp4")),
        videoSettings(), [&](double value) { values.push_back(value); });
    ASSERT_FALSE(failure) << describe(failure).toStdString();

    ASSERT_FALSE(values.empty());
    EXPECT_EQ(values.front(), 0.0);
    EXPECT_EQ(values.back(), 1.0);
    EXPECT_TRUE(std::is_sorted(values.begin(), values.end()));
    // The comparison is exact, so each step must be emitted as this very double, not merely a
    // value near it.
    for (double step : { 0.05, 0.1, 0.15, 0.2, 0.25 })
        EXPECT_NE(std::find(values.begin(), values.end(), step), values.end()) << step;
    EXPECT_FALSE(converter->isConverting());
    EXPECT_EQ(converter->statusMessage(), QString());
    EXPECT_EQ(converter->progress(), 1.0);
}

// The checks of the input and the output folder stat, access and resolve
// paths, which on a stalled drive wait as long as reading would: they run
// on the worker. Until they answer the converter is busy, but not yet
// converting; a refusal never shows the converting state.
TEST_F(VideoConverterTest, ThePathsAreCheckedOnTheWorker)
{
    const QString input = source(QStringLiteral("in.mp4"), smallClip());
    // Recording starts here, so the stats read later cover both refused calls and the successful
    // run; each entry holds the call's text and the thread it ran on.
    testsupport::RecordingFileSystemCalls calls;
    QSignalSpy converting(converter.get(), &VideoConverter::isConvertingChanged);

    // The missing input is not refused at once: this future stays open while the worker checks the
    // path, and meanwhile the converter counts as busy.
    QFuture<void> refusedLater = converter->convertVideo(dir.file(QStringLiteral("missing.mp4")),
        dir.file(QStringLiteral("a.mp4")), videoSettings(), std::nullopt);
    // Issued while the first call's checks are still pending, so it is rejected synchronously and
    // its future is already finished on return.
    QFuture<void> busy = converter->convertVideo(
        input, dir.file(QStringLiteral("b.mp4")), videoSettings(), std::nullopt);
    ASSERT_TRUE(busy.isFinished());
    EXPECT_EQ(describe(failureOf(busy)),
        QStringLiteral("Conversion failed: A conversion is already in progress"));
    waitFor(refusedLater);
    EXPECT_EQ(
        describe(failureOf(refusedLater)), QStringLiteral("Input file not found: missing.mp4"));
    // Neither the pending check nor the busy refusal may emit isConvertingChanged.
    EXPECT_EQ(converting.count(), 0);

    // A full successful run, so the recording also holds the checks made for a path that exists.
    EXPECT_FALSE(convert(input, dir.file(QStringLiteral("c.mp4"))));
    // The application's own thread; no recorded stat, access or resolve may have run on it.
    QThread* window = QCoreApplication::instance()->thread();
    std::vector<testsupport::RecordingFileSystemCalls::Call> looks = calls.stats();
    EXPECT_TRUE(std::any_of(looks.begin(), looks.end(),
        [](const auto& call) { return call.text == QStringLiteral("access in.mp4"); }));
    for (const auto& call : looks)
        EXPECT_NE(call.thread, window) << call.text.toStdString();
}

TEST_F(VideoConverterTest, ASecondCallIsRefusedAndDoesNotTakeOverTheProgress)
{
    const QString input = source(QStringLiteral("in.mp4"), smallClip());
    std::vector<double> first;
    std::vector<double> second;
    // start returns the future while the work is under way, so the refusal below meets a converter
    // that is truly converting.
    QFuture<void> running = start(input, dir.file(QStringLiteral("first.mp4")), videoSettings(),
        [&](double value) { first.push_back(value); });
    ASSERT_TRUE(converter->isConverting());

    // This call brings its own progress channel; the refusal must leave it silent and must not
    // steer the running job's progress to it.
    QFuture<void> refused = converter->convertVideo(input, dir.file(QStringLiteral("second.mp4")),
        videoSettings(), std::nullopt, [&](double value) { second.push_back(value); });
    ASSERT_TRUE(refused.isFinished());
    const auto error = conversionErrorOf(refused);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->errorDescription(),
        QStringLiteral("Conversion failed: A conversion is already in progress"));
    EXPECT_TRUE(converter->isConverting()) << "the running conversion goes on";

    waitFor(running);
    EXPECT_FALSE(failureOf(running)) << describe(failureOf(running)).toStdString();
    EXPECT_TRUE(second.empty()) << "the refused call's channel heard nothing";
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(first.back(), 1.0);
    // Only the first output exists: the refused call created nothing at its path.
    EXPECT_TRUE(QFileInfo::exists(dir.file(QStringLiteral("first.mp4"))));
    EXPECT_FALSE(QFileInfo::exists(dir.file(QStringLiteral("second.mp4"))));
}

// The texts a user sees for each refusal, and what stays on disk.
TEST_F(VideoConverterTest, FailuresCarryTheirTextsAndLeaveNoOutput)
{
    const QString video = source(QStringLiteral("clip.mp4"), smallClip());
    testsupport::AudioFixtureOptions sound;
    sound.container = testsupport::AudioContainer::M4a;
    const QString soundOnly
        = testsupport::makeAudioFile(dir.file(QStringLiteral("song.m4a")), sound);
    const QString truncated = source(QStringLiteral("cut.mp4"), smallClip());
    testsupport::truncateBeforeMediaData(truncated);
    // A second name for the same file, made with a hard link, so the same-file check cannot rest
    // on comparing path strings.
    const QString hardLink = dir.file(QStringLiteral("same.mp4"));
    ASSERT_EQ(
        ::link(QFile::encodeName(video).constData(), QFile::encodeName(hardLink).constData()), 0);

    struct Case {
        const char* name;
        QString input;
        QString output;
        QString description;
    };
    // The two path texts differ in form: a missing input names only the file, while a missing
    // folder names the full folder path.
    const Case cases[] = {
        { "missing input", dir.file(QStringLiteral("nothing.mp4")),
            dir.file(QStringLiteral("a.mp4")),
            QStringLiteral("Input file not found: nothing.mp4") },
        { "missing folder", video, dir.file(QStringLiteral("no/such/folder/b.mp4")),
            QStringLiteral("Cannot write to output location: ")
                + dir.file(QStringLiteral("no/such/folder")) },
        { "no video track", soundOnly, dir.file(QStringLiteral("c.mp4")),
            QStringLiteral("Invalid file structure: No video tracks found in input file") },
        { "output is the input", video, video,
            QStringLiteral("Conversion failed: The output file is the input file") },
        { "output is the input under another name", video, hardLink,
            QStringLiteral("Conversion failed: The output file is the input file") },
        { "source cut before its media data", truncated, dir.file(QStringLiteral("d.mp4")),
            QStringLiteral("Invalid file structure: Invalid source media") },
    };
    // The source bytes are read before any case runs, to show afterwards that neither same-file
    // case wrote into it.
    const QByteArray original = [&] {
        QFile file(video);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::exception_ptr failure = convert(c.input, c.output);
        EXPECT_EQ(describe(failure), c.description);
        EXPECT_FALSE(converter->isConverting());
        EXPECT_EQ(converter->statusMessage(), QString());
        // The two same-file cases point at the source itself, which must still exist, so only the
        // other outputs are checked for absence.
        if (c.output != video && c.output != hardLink) {
            EXPECT_FALSE(QFileInfo::exists(c.output)) << "no partial output";
        }
    }
    QFile file(video);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), original) << "the source is untouched";
}

// Files that cannot be opened as media at all: the opener's own error
// reaches the caller unchanged (the batch shows it as unexpected).
TEST_F(VideoConverterTest, AFileThatIsNoMediaFailsWithTheOpenersOwnError)
{
    // A text file with a media extension, so only its content shows that it is not media.
    const QString text = testsupport::writeTextFile(dir.file(QStringLiteral("notes.mp4")), "hello");
    VideoFixtureOptions options = smallClip();
    // Without fast start the header sits at the end of the file, so cutting it to 60% removes the
    // header entirely, unlike the cut in the case table, which keeps it.
    options.fastStart = false;
    const QString headless = source(QStringLiteral("headless.mp4"), options);
    testsupport::truncateFileToFraction(headless, 0.6); // the header was at the end
    for (const QString& input : { text, headless }) {
        SCOPED_TRACE(input.toStdString());
        const QString output = dir.file(QStringLiteral("out.mp4"));
        const std::exception_ptr failure = convert(input, output);
        ASSERT_TRUE(failure);
        // Both inputs must surface the opener's MediaException with fileFormatNotRecognized rather
        // than a ConversionError; any other exception fails the case and prints its text.
        try {
            std::rethrow_exception(failure);
        } catch (const platform::media::MediaException& error) {
            EXPECT_EQ(error.error().code, platform::media::MediaErrorCode::fileFormatNotRecognized);
        } catch (...) {
            ADD_FAILURE() << describe(failure).toStdString();
        }
        EXPECT_FALSE(QFileInfo::exists(output));
    }
}

// The status shows the error's own description prefixed with "Conversion failed: " and only then
// is cleared; the last two emissions are checked in that order.
TEST_F(VideoConverterTest, AFailureShowsItsTextInTheStatusBeforeTheEnd)
{
    const QString truncated = source(QStringLiteral("cut.mp4"), smallClip());
    testsupport::truncateBeforeMediaData(truncated);
    QStringList statuses;
    QObject::connect(converter.get(), &VideoConverter::statusMessageChanged,
        [&](const QString& text) { statuses.append(text); });
    convert(truncated, dir.file(QStringLiteral("out.mp4")));
    ASSERT_GE(statuses.size(), 2);
    EXPECT_EQ(statuses.at(statuses.size() - 2),
        QStringLiteral("Conversion failed: Invalid file structure: Invalid source media"));
    EXPECT_EQ(statuses.last(), QString());
}

TEST_F(VideoConverterTest, AnExistingOutputIsReplaced)
{
    const QString input = source(QStringLiteral("in.mp4"), smallClip());
    // The output path already holds a short text file; the conversion must replace it with a
    // decodable video of all 10 frames.
    const QString output = testsupport::writeTextFile(dir.file(QStringLiteral("out.mp4")), "old");
    const std::exception_ptr failure = convert(input, output);
    ASSERT_FALSE(failure) << describe(failure).toStdString();
    EXPECT_EQ(testsupport::decodeVideo(output).frameCount(), 10u);
}

// CRF 40 at 160×90 gives 14400 pixels × 0.040 bpp × 30 = 17280 bps, logged as 0 Mbps because the
// megabit figure is whole; an average-bitrate request falls back to CRF 23.
TEST_F(VideoConverterTest, QualityModesSettleTheCrfAndDeinterlacingChangesNothing)
{
    const QString input = source(QStringLiteral("in.mp4"), smallClip());
    Console::Capture console;
    ASSERT_FALSE(convert(input, dir.file(QStringLiteral("crf40.mp4")),
        videoSettings(VideoFormat::mp4, VideoCodec::h264, std::nullopt, VideoFrameRate::source,
            QualityMode::constant(40))));
    EXPECT_TRUE(
        console.contains(QStringLiteral("🎯 Starting conversion with AssetWriter (CRF 40)")));
    EXPECT_TRUE(
        console.contains(QStringLiteral("🎯 CRF 40 → 0.040 bpp → 17280 bps (0 Mbps) for 160x90")));

    console.clear();
    // Called directly rather than through the convert helper because it passes the fourth
    // argument, a yadif deinterlacing request with top field first.
    QFuture<void> future = converter->convertVideo(input, dir.file(QStringLiteral("abr.mp4")),
        videoSettings(VideoFormat::mp4, VideoCodec::h264, std::nullopt, VideoFrameRate::source,
            QualityMode::averageBitrate(5000)),
        DeinterlacingSettings {
            true, DeinterlacingMethod::yadif, FieldDominance::topFieldFirst, true });
    letTheStartPass(*converter, clock, future);
    waitFor(future);
    ASSERT_FALSE(failureOf(future));
    EXPECT_TRUE(console.contains(
        QStringLiteral("⚠️ Non-CRF mode requested - defaulting to AssetWriter with CRF 23")));
    // Deinterlacing must leave the timing alone: the output has the source's frame count and every
    // timestamp agrees within 1e-6.
    const testsupport::DecodedVideo plain = testsupport::decodeVideo(input);
    const testsupport::DecodedVideo converted
        = testsupport::decodeVideo(dir.file(QStringLiteral("abr.mp4")));
    ASSERT_EQ(converted.timestamps.size(), plain.timestamps.size());
    for (size_t i = 0; i < plain.timestamps.size(); ++i)
        EXPECT_NEAR(converted.timestamps[i], plain.timestamps[i], 1e-6) << "frame " << i;
}

// Memory pressure acts only on a running conversion, and then it stops just the progress tracker;
// the conversion itself completes and writes every frame.
TEST_F(VideoConverterTest, MemoryPressureCancelsTheTrackerButNotTheConversion)
{
    const QString input = source(QStringLiteral("in.mp4"), smallClip());
    auto& hub = platform::foundation::NotificationHub::instance();

    // Idle: nothing happens.
    hub.postMemoryPressureDetected();
    // Delivers any queued notification before the idle state is checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(converter->statusMessage(), QString());
    EXPECT_FALSE(converter->progressTracker().cancellationRequested());

    Console::Capture console;
    QStringList statuses;
    QObject::connect(converter.get(), &VideoConverter::statusMessageChanged,
        [&](const QString& text) { statuses.append(text); });
    const QString output = dir.file(QStringLiteral("out.mp4"));
    QFuture<void> future = start(input, output);
    hub.postMemoryPressureDetected();
    QCoreApplication::processEvents();
    EXPECT_TRUE(statuses.contains(QStringLiteral("⏹️ Cancellation requested...")));
    EXPECT_TRUE(console.contains(QStringLiteral("⚠️ Video conversion cancellation requested")));
    clock.advance(0.25); // the tracker's next heartbeat stops it
    // The cancelled status appears only after this heartbeat, not on the notification itself.
    EXPECT_TRUE(statuses.contains(QStringLiteral("❌ Conversion cancelled by user")));

    waitFor(future);
    // The future reports success and the output decodes to all 10 frames even though the status
    // announced a cancellation.
    EXPECT_FALSE(failureOf(future)) << describe(failureOf(future)).toStdString();
    EXPECT_EQ(testsupport::decodeVideo(output).frameCount(), 10u);
}

TEST_F(VideoConverterTest, AConversionWithoutSoundOrChannelEndsWithTheVideoStatus)
{
    const QString input = source(QStringLiteral("in.mp4"), smallClip());
    Console::Capture console;
    QStringList trackerStatuses;
    // Listens to the tracker's own status rather than the converter's, because the success text is
    // checked there.
    QObject::connect(&converter->progressTracker(), &EnhancedProgressTracker::statusMessageChanged,
        [&](const QString& text) { trackerStatuses.append(text); });
    // No progress channel is passed and the clip has no sound; the run must still reach the
    // completion status.
    ASSERT_FALSE(convert(input, dir.file(QStringLiteral("out.mp4"))));
    EXPECT_TRUE(console.contains(QStringLiteral("ℹ️ No audio track to process")));
    EXPECT_TRUE(console.contains(QStringLiteral("✅ Conversion completed")));
    EXPECT_TRUE(trackerStatuses.contains(QStringLiteral("✅ Conversion completed successfully!")));
}

} // namespace

namespace
{

// Resetting the pointer runs the destructor while work is in flight; once it returns the future is
// both finished and canceled, so the destructor blocks until the worker is done.
TEST_F(VideoConverterTest, DestroyingTheConverterWaitsForItsWorkAndCancelsTheFuture)
{
    const QString input = source(QStringLiteral("in.mp4"), smallClip());
    QFuture<void> future = start(input, dir.file(QStringLiteral("out.mp4")));
    converter.reset();
    EXPECT_TRUE(future.isFinished());
    EXPECT_TRUE(future.isCanceled());
}

} // namespace
