#include "MainWindowTestSupport.h"

#include "Quorvane/core/FileThread.h"
#include "support/RecordingFileSystemCalls.h"
#include "support/Utf8String.h"

#include "ConversionEngine/errors/ConversionError.h"
#include "Quorvane/controls/AccessibleEvents.h"
#include "Quorvane/mainwindow/ConversionProgressColumn.h"
#include "Quorvane/mainwindow/MainWindowView.h"
#include "platform/foundation/Console.h"

#include <QAccessible>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSemaphore>
#include <QTest>

#include <gtest/gtest.h>

using namespace Quorvane;
using mainwindowtest::BatchModelFixture;
using platform::foundation::Console;

namespace
{

using testsupport::s;

const ConversionEngine::DeinterlacingSettings kYadif { true,
    ConversionEngine::DeinterlacingMethod::yadif, std::nullopt, true };

} // namespace

TEST(ConversionStart, RequestIsBuiltFromTheWindowsChoices)
{
    BatchModelFixture f;
    ContentView& m = *f.model;
    const QString a = f.makeFile(s("a.mov"));
    const QString b = f.makeFile(s("b.mov"));
    m.setSelectedFiles({ a, b, a });
    m.setSelectedOutputFormat(OutputFormat::video(VideoFormat::mov));
    m.setSelectedVideoCodec(VideoCodec::h265);
    m.setSelectedResolution(std::nullopt);
    m.setSelectedFrameRate(VideoFrameRate::fps25);
    m.setQualityMode(QualityMode::averageBitrate(7'500'000));
    m.setAudioHandlingMode(AudioHandlingMode::passthrough);
    m.setSelectedAudioCodec(AudioCodec::aac);
    m.setSelectedSampleRate(SampleRate::rate44100);
    m.setIncludeSettingsInFilename(false);
    m.setCreateSubfolders(false);
    m.setOutputDirectory(f.dir.file(s("out")));

    const ConversionSettings settings = m.buildConversionSettings();
    EXPECT_EQ(settings.outputFormat, OutputFormat::video(VideoFormat::mov));
    EXPECT_EQ(settings.videoSettings,
        (VideoSettings { VideoCodec::h265, std::nullopt, VideoFrameRate::fps25,
            QualityMode::averageBitrate(7'500'000) }));
    EXPECT_EQ(settings.audioHandling, AudioHandlingMode::passthrough);
    // Bit depth and bit rate go along whatever the codec.
    EXPECT_EQ(settings.audioSettings,
        (AudioSettings {
            AudioCodec::aac, SampleRate::rate44100, BitDepth::depth24, AudioBitrate::kbps256 }));
    EXPECT_EQ(settings.interlacingHandlingMode, InterlacingHandlingMode::makeProgressive);
    EXPECT_EQ(m.buildFileOptions(), (FileOptions { false, true, false }));

    // A file listed twice has one entry; keep-original gives an empty map.
    EXPECT_EQ(m.buildDeinterlacingMap(), (DeinterlacingMap { { a, kYadif }, { b, kYadif } }));
    m.setSelectedInterlacingHandlingMode(InterlacingHandlingMode::keepOriginal);
    EXPECT_TRUE(m.buildDeinterlacingMap().isEmpty());
    m.setSelectedInterlacingHandlingMode(InterlacingHandlingMode::makeProgressive);

    // The batch receives them: the first file reaches the video engine with
    // its deinterlacing entry and the mapped settings.
    Console::Capture console;
    m.startConversion();
    ASSERT_TRUE(batchtests::processEventsUntil([&] { return f.engine->calls.size() == 1; }));
    const auto& call = f.engine->calls.front();
    EXPECT_FALSE(call.audio);
    EXPECT_EQ(call.input, a);
    EXPECT_EQ(call.deinterlacing, kYadif);
    EXPECT_EQ(call.output, f.dir.file(s("out/a.mov")));
    EXPECT_TRUE(console.contains(s("🚀 Starting conversion:")));
    EXPECT_TRUE(console.contains(s("   Selected files: [a.mov, b.mov, a.mov]")));
    f.engine->succeed(0);
    ASSERT_TRUE(batchtests::processEventsUntil([&] { return f.engine->calls.size() == 2; }));
    EXPECT_EQ(f.engine->calls.back().input, b);
    f.engine->succeed(1);
    ASSERT_TRUE(batchtests::processEventsUntil([&] { return f.engine->calls.size() == 3; }));
    f.engine->succeed(2);
    EXPECT_TRUE(f.waitForBatchEnd());
}

// The question is asked only where the batch would really replace an
// original: the names it will write (subfolders and a date in the name
// included), seen through links and under the folder's own case rule.
TEST(ConversionStart, OverwriteRuleTable)
{
    BatchModelFixture f;
    ContentView& m = *f.model;
    const QString source = f.makeFile(s("src/song.wav"));
    const QString other = f.makeFile(s("elsewhere/other.wav"));
    const QString loud = f.makeFile(s("loud/Song.WAV"));
    const QString link = f.dir.file(s("link-to-src"));
    ASSERT_TRUE(QFile::link(f.dir.file(s("src")), link));
    const auto wav = OutputFormat::audio(AudioFormat::wav);
    const auto aiff = OutputFormat::audio(AudioFormat::aiff);
    m.setMetadataUseCustomDate(true);
    m.setMetadataCustomCreationDate(QDateTime(QDate(2026, 12, 16), QTime(9, 0)));

    struct Case {
        const char* name;
        QStringList files;
        QString outputDirectory;
        bool useSourceDirectory;
        OutputFormat format;
        FileOptions options; // settings in name, overwrite, subfolders
        bool expected;
        bool dateInName = false;
        bool caseBlind = false; // the files' folder is on a drive that ignores case
    };
    const QString srcFolder = f.dir.file(s("src"));
    const QString loudFolder = f.dir.file(s("loud"));
    const Case cases[] = {
        { "same folder, extension, no settings", { source }, srcFolder, false, wav,
            { false, true, false }, true },
        { "overwriting off is still a clash", { source }, srcFolder, false, wav,
            { false, false, false }, true },
        { "subfolders put the output below the source", { source }, srcFolder, false, wav,
            { false, true, true }, false },
        { "a date in the name", { source }, srcFolder, false, wav, { false, true, false }, false,
            true },
        { "settings in the name", { source }, srcFolder, false, wav, { true, true, false }, false },
        { "another extension", { source }, srcFolder, false, aiff, { false, true, false }, false },
        { "another folder", { source }, f.dir.file(s("elsewhere")), false, wav,
            { false, true, false }, false },
        { "beside the sources", { source }, f.dir.file(s("elsewhere")), true, wav,
            { false, true, false }, true },
        { "one clash in a mixed batch", { other, source }, srcFolder, false, wav,
            { false, true, false }, true },
        { "a link to the source folder", { source }, link, false, wav, { false, true, false },
            true },
        { "a differently written path", { source }, f.dir.file(s("elsewhere/../src/")), false, wav,
            { false, true, false }, true },
        { "Song.WAV gives Song.wav beside it, where case counts", { loud }, loudFolder, true, wav,
            { false, true, false }, false },
        { "Song.WAV is Song.wav, where the folder ignores case", { loud }, loudFolder, true, wav,
            { false, true, false }, true, false, true },
        { "and the settings in the name keep them apart", { loud }, loudFolder, true, wav,
            { true, true, false }, false, false, true },
        { "empty list", {}, srcFolder, false, wav, { false, true, false }, false },
    };
    for (const Case& c : cases) {
        std::optional<testsupport::RecordingFileSystemCalls> drive;
        if (c.caseBlind)
            drive.emplace().caseBlindDrive = loudFolder;
        m.setOutputDirectory(c.outputDirectory);
        m.setUseSourceDirectory(c.useSourceDirectory);
        m.setIsMetadataEditorExpanded(c.dateInName);
        m.setMetadataWriteDateToFilename(c.dateInName);
        ConversionSettings settings;
        settings.outputFormat = c.format;
        EXPECT_EQ(m.wouldOverwriteSourceFiles(c.files, settings, c.options), c.expected) << c.name;
    }
}

// Song.WAV converted to WAV beside itself where case counts: no question,
// and the batch writes Song.wav next to it.
TEST(ConversionStart, NoQuestionWhereNoOriginalWouldBeReplaced)
{
    BatchModelFixture f;
    ContentView& m = *f.model;
    const QString loud = f.makeFile(s("loud/Song.WAV"));
    m.setSelectedFiles({ loud });
    m.setSelectedOutputFormat(OutputFormat::audio(AudioFormat::wav));
    m.setIncludeSettingsInFilename(false);
    m.setCreateSubfolders(false);
    m.setUseSourceDirectory(true);

    m.startConversion();
    ASSERT_TRUE(batchtests::processEventsUntil([&] { return f.engine->calls.size() == 1; }));
    EXPECT_TRUE(f.alerts.alerts.isEmpty());
    EXPECT_EQ(f.engine->calls.front().output, f.dir.file(s("loud/Song.wav")));
    f.engine->succeed(0);
    EXPECT_TRUE(f.waitForBatchEnd());
}

TEST(ConversionStart, ConfirmationOnlyWithOverwritingOnThenCancelOrOverwrite)
{
    BatchModelFixture f;
    ContentView& m = *f.model;
    const QString source = f.makeFile(s("src/song.wav"));
    m.setSelectedFiles({ source });
    m.setOutputDirectory(f.dir.file(s("src")));
    m.setIncludeSettingsInFilename(false);
    m.setCreateSubfolders(false);

    // Cancel: nothing pending, no batch. The question comes once the
    // outputs are named, off the window's thread.
    m.startConversion();
    ASSERT_TRUE(batchtests::processEventsUntil([&] { return !f.alerts.alerts.isEmpty(); }));
    ASSERT_EQ(f.alerts.alerts.size(), 1);
    EXPECT_EQ(f.alerts.alerts.first().title, s("Overwrite Original Files?"));
    ASSERT_TRUE(m.pendingConversionSettings());
    EXPECT_FALSE(m.mediaConverter().isBatchRunning());
    EXPECT_TRUE(f.alerts.press(s("Cancel")));
    EXPECT_FALSE(m.pendingConversionSettings());
    EXPECT_FALSE(m.showOverwriteWarning());
    EXPECT_FALSE(m.mediaConverter().isBatchRunning());

    // Overwrite: the captured request goes to the batch, which writes beside
    // the source first.
    m.startConversion();
    m.setSelectedOutputFormat(OutputFormat::audio(AudioFormat::aiff)); // after the press
    ASSERT_TRUE(batchtests::processEventsUntil([&] { return !f.alerts.alerts.isEmpty(); }));
    EXPECT_TRUE(f.alerts.press(s("Overwrite")));
    EXPECT_FALSE(m.pendingConversionSettings());
    ASSERT_TRUE(batchtests::processEventsUntil([&] { return f.engine->calls.size() == 1; }));
    EXPECT_EQ(f.engine->calls.front().audioFormat, ConversionEngine::AudioFormat::wav);
    EXPECT_NE(f.engine->calls.front().output, source);
    f.engine->succeed(0);
    EXPECT_TRUE(f.waitForBatchEnd());
    EXPECT_TRUE(f.alerts.alerts.isEmpty());

    // Overwriting off: no confirmation; the batch refuses the existing file.
    m.setSelectedOutputFormat(OutputFormat::audio(AudioFormat::wav));
    m.setOverwriteExisting(false);
    m.startConversion();
    EXPECT_FALSE(m.showOverwriteWarning());
    EXPECT_TRUE(f.waitForBatchEnd());
    EXPECT_EQ(f.engine->calls.size(), 1u);
    ASSERT_TRUE(batchtests::processEventsUntil([&] { return !f.alerts.alerts.isEmpty(); }));
    EXPECT_TRUE(f.alerts.alerts.first().informativeText.contains(s("already exists")))
        << f.alerts.alerts.first().informativeText.toStdString();
}

// Whether an output is its own source through a link only shows on disk,
// and a stalled drive must not freeze the window: Convert's look runs on the
// file thread, the question (or the batch) comes when it answers, and Stop
// pressed meanwhile starts nothing.
TEST(ConversionStart, TheOverwriteQuestionLooksAtTheDiskOffTheWindowsThread)
{
    BatchModelFixture f;
    ContentView& m = *f.model;
    const QString source = f.makeFile(s("src/song.wav"));
    const QString link = f.dir.file(s("link-to-src"));
    ASSERT_TRUE(QFile::link(f.dir.file(s("src")), link));
    m.setSelectedFiles({ source });
    m.setSelectedOutputFormat(OutputFormat::audio(AudioFormat::wav));
    m.setIncludeSettingsInFilename(false);
    m.setCreateSubfolders(false);
    m.setOutputDirectory(link);
    testsupport::RecordingFileSystemCalls calls;

    QSemaphore fileThreadBusy;
    onFileThread([&fileThreadBusy] { fileThreadBusy.acquire(); });
    m.startConversion();
    m.startConversion(); // pressed again while the look is under way: one question
    batchtests::processPendingEvents();
    EXPECT_TRUE(f.alerts.alerts.isEmpty()) << "the window went on while the drive stalled";
    fileThreadBusy.release();
    ASSERT_TRUE(batchtests::processEventsUntil([&] { return !f.alerts.alerts.isEmpty(); }));
    batchtests::processPendingEvents();
    ASSERT_EQ(f.alerts.alerts.size(), 1);
    EXPECT_EQ(f.alerts.alerts.first().title, s("Overwrite Original Files?"));
    EXPECT_TRUE(f.alerts.press(s("Cancel")));

    // Stop while the look is under way: neither question nor batch.
    m.setOutputDirectory(f.dir.file(s("out")));
    onFileThread([&fileThreadBusy] { fileThreadBusy.acquire(); });
    m.startConversion();
    m.stopConversion();
    fileThreadBusy.release();
    batchtests::settleFileWork();
    batchtests::processPendingEvents();
    EXPECT_TRUE(f.alerts.alerts.isEmpty());
    EXPECT_FALSE(m.mediaConverter().isBatchRunning());
    EXPECT_TRUE(f.engine->calls.empty());

    QThread* window = QCoreApplication::instance()->thread();
    std::vector<testsupport::RecordingFileSystemCalls::Call> all = calls.stats();
    for (const auto& call : calls.calls())
        all.push_back(call);
    EXPECT_TRUE(std::any_of(
        all.begin(), all.end(), [](const auto& call) { return call.text == s("stat song.wav"); }));
    for (const auto& call : all)
        EXPECT_NE(call.thread, window) << call.text.toStdString();
}

TEST(ConversionStart, HandOverStoresEveryEntryBeforeTheBatchNamesItsFirstOutput)
{
    BatchModelFixture f;
    ContentView& m = *f.model;
    const QString a = f.makeFile(s("in/a.wav"));
    const QString b = f.makeFile(s("in/b.wav"));
    m.setSelectedFiles({ a, b });
    m.setOutputDirectory(f.dir.file(s("out")));
    m.setCreateSubfolders(false);
    m.setIncludeSettingsInFilename(false);
    m.setMetadataTitle(s("Night"));

    // Collapsed: nothing handed over at the start.
    {
        Console::Capture console;
        m.startConversion();
        EXPECT_FALSE(console.contains(s("🔄 Auto-applying metadata for conversion:")));
        EXPECT_FALSE(f.defaults.contains(s("pendingMetadata_a.wav")));
        ASSERT_TRUE(batchtests::processEventsUntil([&] { return f.engine->calls.size() == 1; }));
        f.engine->succeed(0);
        ASSERT_TRUE(batchtests::processEventsUntil([&] { return f.engine->calls.size() == 2; }));
        f.engine->succeed(1);
        EXPECT_TRUE(f.waitForBatchEnd());
    }

    // Expanded: both entries exist before the batch names the first output,
    // which carries the date the editor asks for.
    m.setIsMetadataEditorExpanded(true);
    m.setMetadataUseCustomDate(true);
    m.setMetadataCustomCreationDate(QDateTime(QDate(2025, 3, 1), QTime(12, 0)));
    m.setMetadataWriteDateToFilename(true);
    Console::Capture console;
    m.startConversion();
    ASSERT_TRUE(batchtests::processEventsUntil([&] { return f.engine->calls.size() == 3; }));
    EXPECT_EQ(f.engine->calls.back().output, f.dir.file(s("out/a_2025-03-01.wav")));
    for (const char* key : { "pendingMetadata_a.wav", "pendingMetadata_b.wav" }) {
        const auto entry = f.defaults.dictionary(s(key));
        ASSERT_TRUE(entry) << key;
        EXPECT_EQ(entry->value(s("title")), s("Night"));
    }
    const QStringList lines = console.lines();
    const auto applied = lines.indexOf(s("✅ Auto-applied metadata to 2 files"));
    const auto naming = lines.indexOf(s("🔍 Checking filename metadata for: a.wav"));
    EXPECT_TRUE(lines.contains(s("🔄 Auto-applying metadata for conversion:")));
    ASSERT_GE(applied, 0);
    EXPECT_LT(applied, naming);
    f.engine->succeed(2);
    ASSERT_TRUE(batchtests::processEventsUntil([&] { return f.engine->calls.size() == 4; }));
    f.engine->succeed(3);
    EXPECT_TRUE(f.waitForBatchEnd());
}

TEST(ConversionStart, FailureTextInTheAlertNoneAfterSuccessOrStop)
{
    BatchModelFixture f;
    ContentView& m = *f.model;
    m.setSelectedFiles(
        { f.makeFile(s("in/a.wav")), f.makeFile(s("in/b.wav")), f.makeFile(s("in/c.wav")) });
    m.setOutputDirectory(f.dir.file(s("out")));

    // Success: no alert.
    f.engine->finishAtOnce = false;
    m.startConversion();
    for (size_t i = 0; i < 3; ++i) {
        ASSERT_TRUE(batchtests::processEventsUntil([&] { return f.engine->calls.size() > i; }));
        f.engine->succeed(i);
    }
    EXPECT_TRUE(f.waitForBatchEnd());
    batchtests::processPendingEvents();
    EXPECT_TRUE(f.alerts.alerts.isEmpty());

    // A failure in the second file: its text in the general alert, shown on a
    // later turn; the window keeps its files.
    m.startConversion();
    ASSERT_TRUE(batchtests::processEventsUntil([&] { return f.engine->calls.size() == 4; }));
    f.engine->succeed(3);
    ASSERT_TRUE(batchtests::processEventsUntil([&] { return f.engine->calls.size() == 5; }));
    f.engine->fail(4, ConversionEngine::ConversionError::conversionFailed(s("Broken <b>x</b>")));
    EXPECT_TRUE(f.waitForBatchEnd());
    ASSERT_TRUE(batchtests::processEventsUntil([&] { return !f.alerts.alerts.isEmpty(); }));
    EXPECT_EQ(f.alerts.alerts.first().title, s("Quorvane"));
    EXPECT_TRUE(f.alerts.alerts.first().informativeText.contains(s("Broken <b>x</b>")));
    EXPECT_EQ(m.selectedFiles().size(), 3);
    EXPECT_EQ(f.engine->calls.size(), 5u);
    f.alerts.press(s("OK"));

    // Stop: no alert.
    m.startConversion();
    ASSERT_TRUE(batchtests::processEventsUntil([&] { return f.engine->calls.size() == 6; }));
    m.stopConversion();
    f.engine->succeed(5);
    EXPECT_TRUE(f.waitForBatchEnd());
    batchtests::processPendingEvents();
    EXPECT_TRUE(f.alerts.alerts.isEmpty());
}

TEST(ConversionStart, StopDuringTheFirstOfThreeFilesAndConvertWaitsForTheBatch)
{
    BatchModelFixture f;
    ContentView& m = *f.model;
    MainWindowView view(m);
    auto* convert = view.findChild<QPushButton*>(s("convertButton"));
    auto* stop = view.findChild<QPushButton*>(s("stopButton"));
    ASSERT_TRUE(convert && stop);
    EXPECT_FALSE(m.canStartConversion());
    EXPECT_FALSE(convert->isEnabled());
    m.setSelectedFiles(
        { f.makeFile(s("in/a.wav")), f.makeFile(s("in/b.wav")), f.makeFile(s("in/c.wav")) });
    m.setOutputDirectory(f.dir.file(s("out")));
    EXPECT_TRUE(m.canStartConversion());
    EXPECT_TRUE(convert->isEnabled());

    Console::Capture console;
    m.startConversion();
    ASSERT_TRUE(batchtests::processEventsUntil([&] { return m.mediaConverter().isConverting(); }));
    // The first file converting (a Stop while its placement is planned
    // would end the batch before it).
    ASSERT_TRUE(batchtests::processEventsUntil([&] { return f.engine->calls.size() == 1; }));
    EXPECT_FALSE(m.canStartConversion());
    EXPECT_TRUE(convert->isHidden());
    EXPECT_FALSE(stop->isHidden());
    stop->click();
    EXPECT_TRUE(console.contains(s("⏹️ User requested conversion cancellation")));
    // Idle at once, but Convert waits: the first file is still running.
    EXPECT_FALSE(m.mediaConverter().isConverting());
    EXPECT_TRUE(m.mediaConverter().isBatchRunning());
    EXPECT_FALSE(m.canStartConversion());
    EXPECT_FALSE(convert->isHidden());
    EXPECT_TRUE(stop->isHidden());
    EXPECT_FALSE(convert->isEnabled());
    // Let the tracker's heartbeat turn the request into a stop, then finish
    // the running file: it is kept, the second never starts.
    ASSERT_TRUE(batchtests::processEventsUntil(
        [&] { return !m.mediaConverter().enhancedProgressTracker()->isActive(); }));
    f.engine->succeed(0);
    EXPECT_TRUE(f.waitForBatchEnd());
    EXPECT_EQ(f.engine->calls.size(), 1u);
    EXPECT_TRUE(QFile::exists(f.engine->calls.front().output));
    EXPECT_TRUE(m.canStartConversion());
    EXPECT_TRUE(convert->isEnabled());
}

// The end of a batch is spoken: done, stopped or failed, a listener hears
// the line that says how it went, once, as the batch ends; and a Stop is
// heard as it is pressed, with the file the batch still waits for.
TEST(ConversionStart, EndOfABatchIsSpokenWithTheLastLine)
{
    BatchModelFixture f;
    ContentView& m = *f.model;
    MainWindowView view(m);
    // The end, and what a stop waits for as it is pressed.
    QStringList spoken;
    QStringList stopping;
    setAccessibleEventSinkForTesting([&](QAccessibleEvent* event) {
        if (event->type() != QAccessible::ObjectShow || !event->object())
            return;
        const QString name = event->accessibleInterface()->text(QAccessible::Name);
        if (event->object()->objectName() == s("batchEndNotice"))
            spoken << name;
        if (event->object()->objectName() == s("batchStoppingNotice"))
            stopping << name;
    });
    struct SinkGuard {
        ~SinkGuard() { setAccessibleEventSinkForTesting({}); }
    } guard;
    // Every line the window shows, which the progress column's message
    // takes and a reader may come across.
    QStringList shown;
    QObject::connect(&m.mediaConverter(), &MediaConverter::progressMessageChanged, &view,
        [&](const QString& line) { shown << line; });
    m.setSelectedFiles(
        { f.makeFile(s("in/a.wav")), f.makeFile(s("in/long.wav")), f.makeFile(s("in/b.wav")) });
    m.setOutputDirectory(f.dir.file(s("out")));
    f.engine->finishAtOnce = false;
    const auto waitForWords = [&] {
        EXPECT_TRUE(f.waitForBatchEnd());
        EXPECT_TRUE(batchtests::processEventsUntil([&] { return !spoken.isEmpty(); }));
        batchtests::processPendingEvents();
        EXPECT_EQ(spoken.size(), 1) << spoken.join(u" | ").toStdString();
        const QString words = spoken.value(0);
        EXPECT_EQ(words, m.mediaConverter().progressMessage());
        spoken.clear();
        return words;
    };
    const auto startFile = [&](size_t call) {
        EXPECT_TRUE(
            batchtests::processEventsUntil([&] { return f.engine->calls.size() == call + 1; }));
    };

    m.startConversion();
    startFile(0);
    batchtests::processPendingEvents();
    EXPECT_TRUE(spoken.isEmpty()) << "spoken while converting";
    f.engine->succeed(0);
    startFile(1);
    f.engine->succeed(1);
    startFile(2);
    f.engine->succeed(2);
    EXPECT_EQ(waitForWords(), s("✅ 3 files converted successfully."));
    EXPECT_EQ(stopping.join(u" | "), QString());

    // Stopped, the running file ending before the tracker's heartbeat has
    // turned the stop into its last line: that line is still what is said.
    m.startConversion();
    startFile(3);
    m.stopConversion();
    batchtests::processPendingEvents();
    EXPECT_EQ(stopping.join(u" | "), s("Stopping after a.wav…"));
    stopping.clear();
    f.engine->succeed(3);
    EXPECT_EQ(waitForWords(), s("❌ Conversion cancelled by user"));

    // Stopped during the long second file, which goes on to its end and
    // keeps reporting its progress after the tracker has stopped; the batch
    // then ends before the third file.
    Console::Capture console;
    m.startConversion();
    startFile(4);
    f.engine->succeed(4);
    startFile(5);
    const ProgressChannel longFile = f.engine->calls.at(5).progress;
    longFile(0.1);
    longFile(0.2);
    batchtests::processPendingEvents();
    ASSERT_EQ(m.mediaConverter().progressMessage(), s("(2/3) Converting long.wav..."));
    shown.clear();
    auto* stop = view.findChild<QPushButton*>(s("stopButton"));
    ASSERT_TRUE(stop && !stop->isHidden());
    stop->click();
    batchtests::processPendingEvents();
    // Said as Stop is taken, not a minute later as the batch ends.
    EXPECT_EQ(stopping.join(u" | "), s("Stopping after long.wav…"));
    EXPECT_TRUE(spoken.isEmpty());
    ASSERT_TRUE(batchtests::processEventsUntil(
        [&] { return !m.mediaConverter().enhancedProgressTracker()->isActive(); }));
    for (double value = 0.3; value < 1.0; value += 0.1)
        longFile(value);
    batchtests::processPendingEvents();
    f.engine->succeed(5);
    EXPECT_EQ(waitForWords(), s("❌ Conversion cancelled by user"));
    // Once, however the batch went on after it.
    EXPECT_EQ(stopping.join(u" | "), s("Stopping after long.wav…"));
    stopping.clear();
    EXPECT_TRUE(console.contains(s("⏹️ Conversion cancelled before processing file 3/3")));
    EXPECT_EQ(f.engine->calls.size(), 6u);
    EXPECT_EQ(shown.filter(s("Converting")), QStringList()) << shown.join(u" | ").toStdString();
    EXPECT_EQ(shown.value(shown.size() - 1), s("❌ Conversion cancelled by user"));
    auto* column = view.findChild<ConversionProgressColumn*>(s("conversionProgress"));
    ASSERT_TRUE(column);
    EXPECT_EQ(column->messageLabel()->text(), s("❌ Conversion cancelled by user"));

    m.startConversion();
    startFile(6);
    f.engine->fail(6, ConversionEngine::ConversionError::conversionFailed(s("Broken stream")));
    const QString failed = waitForWords();
    EXPECT_TRUE(failed.startsWith(s("❌"))) << failed.toStdString();
    EXPECT_TRUE(failed.contains(s("Broken stream"))) << failed.toStdString();
    EXPECT_EQ(stopping.join(u" | "), QString());
}

TEST(ConversionStart, PercentageDropsTheFraction)
{
    EXPECT_EQ(ConversionProgressColumn::percentText(0.999), s("99%"));
    EXPECT_EQ(ConversionProgressColumn::percentText(0.0), s("0%"));
    EXPECT_EQ(ConversionProgressColumn::percentText(0.5), s("50%"));
    EXPECT_EQ(ConversionProgressColumn::percentText(1.0), s("100%"));
}
