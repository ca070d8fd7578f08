/*
 * Drives MediaConverter through complete batches on fixtures generated into a temporary directory,
 * then reads outputs back with the probe and decode helpers. The fixture redirects the defaults
 * file into that directory, creates src and out folders and builds a fresh converter for each
 * test. run() starts a batch, gathers every alert through the callback and blocks until the future
 * ends. Each test then inspects output files, per-file progress records, the captured console and
 * the alert list.
 */
#include "Quorvane/core/MediaConverter.h"

#include "BatchTestSupport.h"
#include "BookkeepingPrinters.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/UserDefaults.h"
#include "support/MediaFixtures.h"
#include "support/MediaProbe.h"
#include "support/RecordingFileSystemCalls.h"
#include "support/TempDir.h"
#include "support/Utf8String.h"

#include <QCoreApplication>
#include <QDir>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace Quorvane;
using namespace batchtests;
using platform::foundation::Console;
using testsupport::AudioFixtureOptions;
using testsupport::VideoFixtureOptions;

// Whole batches through the real audio and video converters, on small files
// made here, checked by reading the outputs back.
namespace
{

using testsupport::s;

// Lists names starting with a dot, hidden ones included, without "." and "..". Tests require this
// list to be empty, so no dot-named leftovers may remain in a folder after a batch.
QStringList hiddenEntries(const QString& folder)
{
    return QDir(folder)
        .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
        .filter(QRegularExpression(s("^\\.")));
}

class MediaConverterEndToEndTest : public ::testing::Test
{
protected:
    // The defaults file is redirected into the temporary directory before the converter is built.
    void SetUp() override
    {
        platform::foundation::UserDefaults::setStandardFileForTesting(dir.file(s("defaults.ini")));
        QDir().mkpath(dir.file(s("src")));
        QDir().mkpath(dir.file(s("out")));
        converter = std::make_unique<MediaConverter>();
    }
    // The converter is destroyed while the defaults file is still redirected, so anything it does
    // on destruction still sees the test's file.
    void TearDown() override
    {
        converter.reset();
        platform::foundation::UserDefaults::setStandardFileForTesting(QString());
    }

    // The duration overrides whatever the caller set, so every tone lasts 0.3 s.
    QString tone(const QString& name, AudioFixtureOptions options = {})
    {
        options.durationSeconds = 0.3;
        return testsupport::makeAudioFile(dir.file(s("src/") + name), options);
    }

    QString clip(const QString& name, bool withAudio = true)
    {
        VideoFixtureOptions options;
        options.withAudio = withAudio;
        options.durationSeconds = 0.4;
        return testsupport::makeVideoFile(dir.file(s("src/") + name), options);
    }

    // Runs a batch to its end; the alerts it raised.
    QStringList run(const QStringList& files, const ConversionSettings& settings,
        const FileOptions& options = {}, bool useSourceDirectory = false)
    {
        // The lambda captures alerts by reference. That is sound only because waitFor blocks until
        // the batch ends, before alerts goes out of scope. A batch that fails to finish is
        // recorded as a test failure, but the alerts gathered so far are still returned.
        QStringList alerts;
        const QFuture<void> batch = converter->convertFiles(files, settings, options,
            dir.file(s("out")), {}, AudioLevelTarget::none(), useSourceDirectory,
            [&](const QString& message) { alerts << message; });
        EXPECT_TRUE(waitFor(batch));
        return alerts;
    }

    // AAC at 48 kHz. Tests check the codec name "aac" and a decoded sample rate of 48000 against
    // these values.
    static ConversionSettings m4aSettings()
    {
        ConversionSettings settings;
        settings.outputFormat = OutputFormat::audio(AudioFormat::m4a);
        settings.audioSettings.codec = AudioCodec::aac;
        settings.audioSettings.sampleRate = SampleRate::rate48000;
        settings.audioSettings.bitrate = AudioBitrate::kbps128;
        return settings;
    }

    // Keeps mp4Settings' codecs and changes only the container. The mixed-batch test expects h264
    // video and aac audio in the .mov output.
    static ConversionSettings movSettings()
    {
        ConversionSettings settings = mp4Settings();
        settings.outputFormat = OutputFormat::video(VideoFormat::mov);
        return settings;
    }

    static FileOptions options(bool overwrite, bool subfolders = false)
    {
        FileOptions o;
        o.overwriteExisting = overwrite;
        o.createSubfolders = subfolders;
        return o;
    }

    // at() indexes the batch's records in input order, so record(2) is the third file passed to
    // run().
    FileConversionProgress record(int index)
    {
        return converter->batchProgressManager()->fileProgresses().at(index);
    }

    // Members are destroyed in reverse order: converter, then console capture, then this
    // directory. The directory therefore outlives anything the converter writes into it.
    testsupport::TempDir dir;
    Console::Capture console;
    std::unique_ptr<MediaConverter> converter;
};

TEST_F(MediaConverterEndToEndTest, MixedBatchOfAudioAndVideoInputs)
{
    const QString song = tone(s("song.wav"));
    const QString movie = clip(s("movie.mp4"));
    // Both inputs become audio-only m4a. The tolerance of 0.35 ± 0.1 covers both the 0.3 s tone
    // and the 0.4 s clip.
    EXPECT_TRUE(run({ song, movie }, m4aSettings()).isEmpty());

    for (const char* name : { "out/song.m4a", "out/movie.m4a" }) {
        const testsupport::ProbeResult probe = testsupport::probe(dir.file(s(name)));
        ASSERT_TRUE(probe.ok()) << name << ": " << probe.error.toStdString();
        ASSERT_NE(probe.first(s("audio")), nullptr) << name;
        EXPECT_EQ(probe.first(s("audio"))->codecName, s("aac")) << name;
        EXPECT_EQ(probe.first(s("video")), nullptr) << name;
        EXPECT_NEAR(probe.duration, 0.35, 0.1) << name;
    }
    EXPECT_EQ(converter->batchProgressManager()->batchStats().completedFiles, 2);
    // Index 1 is the movie, the second input.
    EXPECT_GT(record(1).outputSize, 0);
    EXPECT_EQ(converter->enhancedProgressTracker()->statusMessage(),
        s("✅ 2 files converted successfully."));

    // The video input as a video output: picture and sound.
    EXPECT_TRUE(run({ movie }, movSettings()).isEmpty());
    const testsupport::ProbeResult mov = testsupport::probe(dir.file(s("out/movie.mov")));
    ASSERT_TRUE(mov.ok()) << mov.error.toStdString();
    ASSERT_NE(mov.first(s("video")), nullptr);
    EXPECT_EQ(mov.first(s("video"))->codecName, s("h264"));
    EXPECT_EQ(mov.first(s("video"))->width, 160);
    ASSERT_NE(mov.first(s("audio")), nullptr);
    EXPECT_EQ(mov.first(s("audio"))->codecName, s("aac"));
}

TEST_F(MediaConverterEndToEndTest, ExistingOutputKeptWithOverwritingOffAndReplacedWithItOn)
{
    const QString song = tone(s("song.wav"));
    // A non-media file sits where the output would go, so a write would be visible as changed
    // contents.
    const QString existing = writeFile(dir.file(s("out/song.m4a")), "not an m4a file");

    // With overwriting off, the batch raises a single alert and the placeholder's text survives
    // unchanged.
    EXPECT_EQ(run({ song }, m4aSettings(), options(false)),
        QStringList { s("An unexpected error occurred: Output file already exists (overwrite "
                        "disabled)") });
    EXPECT_EQ(contents(existing), "not an m4a file");

    EXPECT_TRUE(run({ song }, m4aSettings(), options(true)).isEmpty());
    // With overwriting on, the same path now decodes as real 48 kHz audio with a peak above 0.3.
    const testsupport::DecodedAudio decoded = testsupport::decodeAudio(existing);
    ASSERT_TRUE(decoded.ok()) << decoded.error.toStdString();
    EXPECT_EQ(decoded.sampleRate, 48000);
    EXPECT_GT(decoded.peak(0), 0.3);
    EXPECT_TRUE(hiddenEntries(dir.file(s("out"))).isEmpty());
}

TEST_F(MediaConverterEndToEndTest, InPlaceConversionOnceOverwritingIsConfirmed)
{
    AudioFixtureOptions sixteenBit;
    sixteenBit.bitDepth = 16;
    const QString take = tone(s("take.wav"), sixteenBit);
    // A distinctive mode is set so the test can tell whether replacing the file kept the original
    // permissions.
    ASSERT_EQ(::chmod(QFile::encodeName(take).constData(), 0640), 0);
    ConversionSettings settings = wavSettings();
    settings.audioSettings.bitDepth = BitDepth::depth24;

    // Source-directory output plus overwrite; the .wav extension is unchanged, so the output path
    // is the input itself.
    EXPECT_TRUE(run({ take }, settings, options(true), true).isEmpty());

    const testsupport::ProbeResult probe = testsupport::probe(take);
    ASSERT_TRUE(probe.ok()) << probe.error.toStdString();
    // The 16-bit source now reads as 24-bit PCM, which shows the file was actually rewritten.
    EXPECT_EQ(probe.first(s("audio"))->codecName, s("pcm_s24le"));
    EXPECT_TRUE(hiddenEntries(dir.file(s("src"))).isEmpty());
    EXPECT_EQ(record(0).outputFile, take);
    EXPECT_TRUE(console.contains(s("✅ Replaced original file: take.wav")));
    struct stat st {
    };
    ASSERT_EQ(::stat(QFile::encodeName(take).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

// A stalled drive must not freeze the window: every look at the disk and
// every change of it that a video batch makes (the converter's checks of its
// paths, the overwrite rules, the journal, putting the output in place)
// happens off the window's thread.
TEST_F(MediaConverterEndToEndTest, AVideoBatchLeavesTheDiskToOtherThreads)
{
    const QString movie = clip(s("movie.mp4"), false);
    const QString existing = writeFile(dir.file(s("out/movie.mov")), "old");
    // The recorder is created before the batch so it sees every filesystem call the batch makes.
    testsupport::RecordingFileSystemCalls calls;
    EXPECT_TRUE(run({ movie }, movSettings(), options(true)).isEmpty());
    EXPECT_EQ(testsupport::decodeVideo(existing).frameCount(), 10u);

    std::vector<testsupport::RecordingFileSystemCalls::Call> all = calls.stats();
    for (const auto& call : calls.calls())
        all.push_back(call);
    // These expected calls prove the recorder caught something. Without them, an empty recording
    // would pass the thread check below trivially.
    for (const char* expected : { "access movie.mp4", "access out", "canonicalPath movie.mp4" })
        EXPECT_TRUE(std::any_of(all.begin(), all.end(), [&](const auto& call) {
            return call.text == s(expected);
        })) << expected;
    // The application's thread stands in for the window's thread.
    QThread* window = QCoreApplication::instance()->thread();
    for (const auto& call : all)
        EXPECT_NE(call.thread, window) << call.text.toStdString();
}

TEST_F(MediaConverterEndToEndTest, SubfoldersBesideEachSource)
{
    const QString movie = clip(s("movie.mp4"), false);
    // Source-directory output with subfolders nests the result under src/Video/MOV, leaving out
    // untouched.
    EXPECT_TRUE(run({ movie }, movSettings(), options(false, true), true).isEmpty());
    const testsupport::DecodedVideo video
        = testsupport::decodeVideo(dir.file(s("src/Video/MOV/movie.mov")));
    ASSERT_TRUE(video.ok()) << video.error.toStdString();
    EXPECT_EQ(video.frameCount(), 10u);
    EXPECT_TRUE(QDir(dir.file(s("out"))).isEmpty());
}

TEST_F(MediaConverterEndToEndTest, FirstErrorStopsTheBatchWithTheAlertText)
{
    const QString first = tone(s("first.wav"));
    // A video without audio cannot become m4a, so the second file fails.
    const QString silent = clip(s("silent.mp4"), false);
    const QString third = tone(s("third.wav"));

    const QStringList alerts = run({ first, silent, third }, m4aSettings());
    EXPECT_EQ(alerts,
        QStringList { s("Invalid file structure: The selected video file does not contain an "
                        "audio track. Please choose a video file with audio or select a "
                        "different file.\n\nThe file may be corrupted. Try with a different "
                        "file.") });
    // The first file finished before the failure. The third was never started, and its record
    // stays pending.
    EXPECT_TRUE(QFileInfo::exists(dir.file(s("out/first.m4a"))));
    EXPECT_FALSE(QFileInfo::exists(dir.file(s("out/silent.m4a"))));
    EXPECT_FALSE(QFileInfo::exists(dir.file(s("out/third.m4a"))));
    EXPECT_EQ(record(2).status, FileConversionStatus::pending());
}

// A named pipe is refused unopened (opening it would wait for a writer), with
// the same text and advice whichever converter the output calls for.
TEST_F(MediaConverterEndToEndTest, APipeIsRefusedAlikeForAudioAndVideoOutputs)
{
    // pipe.wav serves two cases, so each case first removes the previous FIFO; mkfifo fails on an
    // existing path.
    struct Case {
        const char* name;
        const char* pipe;
        ConversionSettings settings;
    };
    const Case cases[] = {
        { "video file, video output", "pipe.mp4", movSettings() },
        { "audio file, video output", "pipe.wav", movSettings() },
        { "audio file, audio output", "pipe.wav", m4aSettings() },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString pipe = dir.file(s("src/") + s(c.pipe));
        QFile::remove(pipe);
        ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
        EXPECT_EQ(run({ pipe }, c.settings),
            QStringList { s("Invalid file structure: Failed to validate file structure: The file "
                            "“")
                + s(c.pipe)
                + s("” is a named pipe, not a regular file.\n\nSave what it delivers to a "
                    "regular file, then convert that file.") });
        // A refused pipe leaves nothing behind in the output folder.
        EXPECT_TRUE(QDir(dir.file(s("out"))).isEmpty());
    }
}

TEST_F(MediaConverterEndToEndTest, StopDuringTheSecondOfFourFiles)
{
    QStringList files;
    for (int i = 1; i <= 4; ++i)
        files << tone(QStringLiteral("tone%1.wav").arg(i));
    // Stop as soon as the second file reports progress.
    QObject::connect(converter->batchProgressManager(),
        &BatchProgressManager::fileProgressesChanged, converter.get(),
        [this](const QList<FileConversionProgress>& records) {
            if (records.at(1).status.isProcessing() && converter->isConverting())
                converter->cancelConversion();
        });

    // Cancelling raises no alert.
    EXPECT_TRUE(run(files, wavSettings()).isEmpty());
    // The file in progress at cancel time still completes, and the next one is never begun.
    EXPECT_TRUE(QFileInfo::exists(dir.file(s("out/tone2.wav"))));
    EXPECT_FALSE(QFileInfo::exists(dir.file(s("out/tone3.wav"))));
    EXPECT_EQ(record(1).status.kind(), FileConversionStatus::Kind::completed);
    EXPECT_TRUE(console.contains(s("⏹️ Conversion cancelled before processing file 3/4")));
}

// The window closing (or the program quitting) mid-batch tears the converter
// down: the file being written stops at once, its temporary goes, and an
// output it would have replaced stays as it was.
TEST_F(MediaConverterEndToEndTest, TornDownMidFileLeavesNoTemporaryAndKeepsTheExistingOutput)
{
    // Twelve-second clips give the loop below time to catch the second file mid-conversion.
    VideoFixtureOptions longClip;
    longClip.durationSeconds = 12.0;
    const QString first = testsupport::makeVideoFile(dir.file(s("src/first.mp4")), longClip);
    const QString second = testsupport::makeVideoFile(dir.file(s("src/second.mp4")), longClip);
    const QString existing = writeFile(dir.file(s("out/second.mp4")), "an earlier output");
    bool midSecondFile = false;
    QObject::connect(converter->batchProgressManager(),
        &BatchProgressManager::fileProgressesChanged, converter.get(),
        [&](const QList<FileConversionProgress>& records) {
            // True once the second file passes 30% progress.
            midSecondFile = records.at(1).progress > 0.3;
        });
    // Started directly rather than through run(), because the test must keep control while the
    // batch is still running.
    const QFuture<void> batch = converter->convertFiles({ first, second }, mp4Settings(),
        options(true), dir.file(s("out")), {}, AudioLevelTarget::none(), false, {});
    // Pumps events in 5 ms slices so queued progress signals reach the lambda on this thread.
    while (!midSecondFile && !batch.isFinished())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    ASSERT_FALSE(batch.isFinished()) << "the batch ended before it could be torn down";
    // Destroying the converter mid-file is the teardown under test. The next check expects the
    // future to have ended by the time reset returns.
    converter.reset();

    EXPECT_TRUE(batch.isFinished());
    EXPECT_FALSE(console.contains(s("✅ 2 files converted successfully.")));
    EXPECT_EQ(contents(existing), "an earlier output");
    EXPECT_TRUE(hiddenEntries(dir.file(s("out"))).isEmpty())
        << hiddenEntries(dir.file(s("out"))).join(u' ').toStdString();
    // Only the completed first output and the untouched earlier second.mp4 remain.
    EXPECT_EQ(QDir(dir.file(s("out"))).entryList(QDir::Files),
        QStringList({ s("first.mp4"), s("second.mp4") }));
}

} // namespace
