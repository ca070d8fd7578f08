/*
 * Two tests interrupt a running batch with the full app fixture. Each starts a conversion through
 * the main window's MediaConverter, waits until work is under way, then resets the app to run the
 * teardown that follows the event loop's end. Afterwards the output folder must hold no
 * dot-prefixed file, and every file left must decode whole. The audio test pairs a 0.3 s tone that
 * finishes fast with a 30 s tone still converting at the reset; the video test waits only for
 * progress on a single 3 s clip.
 */
#include "ShellTestSupport.h"

#include "Quorvane/core/BatchProgressManager.h"
#include "Quorvane/core/MediaConverter.h"
#include "Quorvane/mainwindow/ContentView.h"
#include "Quorvane/shell/MainWindow.h"
#include "support/MediaFixtures.h"
#include "support/MediaProbe.h"

#include <QDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace Quorvane;
using shelltest::AppFixture;

// Quitting while a batch runs tears the window's batch converter down: the
// file being converted stops, nothing partial or temporary is left, and the
// files finished before stay.
TEST(QuitDuringBatch, LeavesFinishedOutputsAndNoPartialOne)
{
    AppFixture fixture;
    const QString source = fixture.dir.file(QStringLiteral("src"));
    const QString output = fixture.dir.file(QStringLiteral("out"));
    QDir().mkpath(source);
    QDir().mkpath(output);
    testsupport::AudioFixtureOptions shortTone;
    shortTone.durationSeconds = 0.3;
    const QString first
        = testsupport::makeAudioFile(source + QStringLiteral("/first.wav"), shortTone);
    testsupport::AudioFixtureOptions longTone;
    // A 30 s mono tone keeps the second conversion busy long after the first ends, so the reset
    // most likely lands in the middle of it. The loop below still accepts a finished second.m4a if
    // it is whole.
    longTone.durationSeconds = 30;
    longTone.channels = 1;
    const QString second
        = testsupport::makeAudioFile(source + QStringLiteral("/second.wav"), longTone);

    fixture.app->showMainWindow();
    MediaConverter& converter = fixture.app->mainWindow()->model().mediaConverter();
    ConversionSettings settings;
    settings.outputFormat = OutputFormat::audio(AudioFormat::m4a);
    settings.audioSettings.codec = AudioCodec::aac;
    settings.audioSettings.bitrate = AudioBitrate::kbps128;
    QStringList errors;
    converter.convertFiles({ first, second }, settings, FileOptions {}, output, {},
        AudioLevelTarget::none(), false, [&errors](const QString& message) { errors << message; });
    // The wait allows up to 20 s for one finished file, so first.m4a exists before the reset and
    // its survival can be checked.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return converter.batchProgressManager()->batchStats().completedFiles >= 1; }, 20000));

    // What the program does once its event loop has ended.
    fixture.app.reset();

    // QDir::Hidden is included so that dot-prefixed temporaries left by the teardown are listed
    // and caught by the loop.
    const QStringList outputs = QDir(output).entryList(QDir::Files | QDir::Hidden);
    ASSERT_TRUE(outputs.contains(QStringLiteral("first.m4a"))) << outputs.join(", ").toStdString();
    EXPECT_EQ(testsupport::decodeAudio(output + QStringLiteral("/first.m4a")).frames() > 0, true);
    for (const QString& name : outputs) {
        EXPECT_FALSE(name.startsWith(QLatin1Char('.'))) << name.toStdString();
        if (name == QStringLiteral("second.m4a")) {
            // Finished before the teardown reached it: then it is whole.
            const testsupport::DecodedAudio decoded = testsupport::decodeAudio(output + "/" + name);
            ASSERT_TRUE(decoded.ok()) << decoded.error.toStdString();
            // The length is frames divided by sample rate. A whole file comes to 30 s within 0.1
            // s, and a cut-off encode falls short.
            EXPECT_NEAR(double(decoded.frames()) / decoded.sampleRate, 30.0, 0.1);
        } else {
            EXPECT_EQ(name, QStringLiteral("first.m4a"));
        }
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join("; ").toStdString();
}

// The same for a video being written when the program goes.
TEST(QuitDuringBatch, VideoBeingWrittenLeavesNoPartialOutput)
{
    AppFixture fixture;
    const QString output = fixture.dir.file(QStringLiteral("out"));
    QDir().mkpath(output);
    testsupport::VideoFixtureOptions options;
    options.width = 320;
    options.height = 240;
    options.durationSeconds = 3;
    options.withAudio = true;
    const QString clip
        = testsupport::makeVideoFile(fixture.dir.file(QStringLiteral("clip.mp4")), options);

    fixture.app->showMainWindow();
    MediaConverter& converter = fixture.app->mainWindow()->model().mediaConverter();
    ConversionSettings settings;
    settings.outputFormat = OutputFormat::video(VideoFormat::mov);
    settings.videoSettings.quality = QualityMode::constant(23);
    converter.convertFiles({ clip }, settings, FileOptions {}, output, {}, AudioLevelTarget::none(),
        false, [](const QString&) {});
    // A progress above zero means the clip is being written, so the reset below interrupts it
    // mid-file.
    ASSERT_TRUE(QTest::qWaitFor([&] { return converter.progress() > 0; }, 20000));

    fixture.app.reset();

    for (const QString& name : QDir(output).entryList(QDir::Files | QDir::Hidden)) {
        EXPECT_FALSE(name.startsWith(QLatin1Char('.'))) << name.toStdString();
        const testsupport::DecodedVideo decoded = testsupport::decodeVideo(output + "/" + name);
        ASSERT_TRUE(decoded.ok()) << name.toStdString() << ": " << decoded.error.toStdString();
        // 75 is the frame count this test expects from a whole 3 s clip. If the folder is empty
        // the loop checks nothing and the test passes.
        EXPECT_EQ(decoded.frameCount(), 75u) << name.toStdString();
    }
}
