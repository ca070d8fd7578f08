/*
 * Drives a real conversion through the shown main window: it generates media inputs, sets the
 * choices on the model, clicks Convert and probes the files written. The expected output name is
 * read from the first line of the preview label, so each test also checks that the preview names
 * the file the batch really writes. Each test waits for the fixture's batch end before it checks
 * alerts and opens the outputs.
 */
#include "MainWindowTestSupport.h"

#include "ConversionEngine/levels/AudioLevelAnalysis.h"
#include "Quorvane/mainwindow/ConversionProgressColumn.h"
#include "Quorvane/mainwindow/MainWindowView.h"
#include "support/MediaFixtures.h"
#include "support/MediaProbe.h"
#include "support/Utf8String.h"

#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace Quorvane;
using mainwindowtest::RealModelFixture;

namespace
{

using testsupport::s;

} // namespace

TEST(ConversionEndToEnd, TwoFilesThroughTheRealWindow)
{
    RealModelFixture f;
    ContentView& m = *f.model;
    MainWindowView view(m);
    view.resize(1100, 900);
    view.show();

    testsupport::AudioFixtureOptions tone;
    tone.durationSeconds = 0.3;
    const QString first = testsupport::makeAudioFile(f.dir.file(s("in/first.wav")), tone);
    tone.container = testsupport::AudioContainer::Aiff;
    // The second input reuses the same tone options in an AIFF container, so one batch mixes two
    // input containers.
    const QString second = testsupport::makeAudioFile(f.dir.file(s("in/second.aiff")), tone);

    auto* convert = view.findChild<QPushButton*>(s("convertButton"));
    auto* stop = view.findChild<QPushButton*>(s("stopButton"));
    auto* progress = view.findChild<ConversionProgressColumn*>();
    auto* preview = view.findChild<QLabel*>(s("outputPreviewText"));
    // Widgets are looked up by object name or type; a missing one ends the test here rather than
    // crashing below.
    ASSERT_TRUE(convert && stop && progress && preview);
    EXPECT_EQ(convert->accessibleName(), s("Convert"));
    EXPECT_EQ(stop->accessibleName(), s("Stop"));
    EXPECT_EQ(preview->textFormat(), Qt::PlainText);
    // With no files chosen, Convert is disabled and the progress column is hidden.
    EXPECT_FALSE(convert->isEnabled());
    EXPECT_FALSE(progress->isVisible());

    m.setSelectedFiles({ first, second });
    m.setSelectedOutputFormat(OutputFormat::audio(AudioFormat::m4a));
    m.setSelectedAudioCodec(AudioCodec::aac);
    m.setSelectedAudioBitrate(AudioBitrate::kbps128);
    // The window starts on the first preset, which normalises loudness.
    m.setLevelMode(ContentView::LevelMode::none);
    EXPECT_EQ(m.selectedLevelProcessing(), AudioLevelTarget::none());
    EXPECT_TRUE(convert->isEnabled());
    // Only the preview's first line is kept; it names the first output, and the loop below derives
    // the second output's name from it.
    const QString shown = preview->text().section(QLatin1Char('\n'), 0, 0);
    EXPECT_EQ(shown, s("Audio/m4a/first (AAC_128k_48kHz).m4a"));

    QTest::mouseClick(convert, Qt::LeftButton);
    // The progress column appears on a later event turn after the click, so events are pumped
    // until it shows; while the batch runs, Stop takes Convert's place.
    ASSERT_TRUE(batchtests::processEventsUntil([&] { return progress->isVisible(); }));
    EXPECT_TRUE(stop->isVisible());
    EXPECT_FALSE(convert->isVisible());
    ASSERT_TRUE(f.waitForBatchEnd());
    // After the batch ends, the column hides on a later turn, and only then are the buttons
    // swapped back.
    ASSERT_TRUE(batchtests::processEventsUntil([&] { return !progress->isVisible(); }));
    EXPECT_TRUE(convert->isVisible());
    EXPECT_TRUE(convert->isEnabled());
    EXPECT_FALSE(stop->isVisible());
    batchtests::processPendingEvents();
    EXPECT_TRUE(f.alerts.alerts.isEmpty());

    // Both outputs are probed: the shown name, and the same name with first replaced by second,
    // e.g. Audio/m4a/second (AAC_128k_48kHz).m4a.
    for (const QString& name : { shown, QString(shown).replace(s("first"), s("second")) }) {
        const QString path = m.outputDirectory() + s("/") + name;
        const testsupport::ProbeResult result = testsupport::probe(path);
        ASSERT_TRUE(result.ok()) << path.toStdString() << ": " << result.error.toStdString();
        const testsupport::ProbedStream* sound = result.first(s("audio"));
        ASSERT_NE(sound, nullptr);
        EXPECT_EQ(sound->codecName, s("aac"));
        EXPECT_NEAR(result.duration, 0.3, 0.1);
    }
}

// The window's first preset names its video outputs after PCM 24-bit sound at
// −23 LUFS; the written file has exactly that sound.
TEST(ConversionEndToEnd, FirstPresetsVideoOutputHasTheSoundItsNameSays)
{
    RealModelFixture f;
    ContentView& m = *f.model;
    MainWindowView view(m);
    view.resize(1100, 900);
    view.show();

    testsupport::VideoFixtureOptions clip;
    clip.durationSeconds = 1.5;
    clip.withAudio = true;
    // A 44.1 kHz source, so the 48000 expected in the output shows that the preset sets the rate
    // rather than keeping the input's.
    clip.audioSampleRate = 44100;
    const QString input = testsupport::makeVideoFile(f.dir.file(s("in/clip.mp4")), clip);
    m.setSelectedFiles({ input });
    auto* convert = view.findChild<QPushButton*>(s("convertButton"));
    auto* preview = view.findChild<QLabel*>(s("outputPreviewText"));
    ASSERT_TRUE(convert && preview);
    const QString shown = preview->text().section(QLatin1Char('\n'), 0, 0);
    ASSERT_TRUE(shown.endsWith(s("_PCM_48kHz_24bit_LUFS-23).mov"))) << shown.toStdString();

    QTest::mouseClick(convert, Qt::LeftButton);
    ASSERT_TRUE(f.waitForBatchEnd());
    batchtests::processPendingEvents();
    EXPECT_TRUE(f.alerts.alerts.isEmpty());

    const QString path = m.outputDirectory() + s("/") + shown;
    const testsupport::ProbeResult result = testsupport::probe(path);
    ASSERT_TRUE(result.ok()) << path.toStdString() << ": " << result.error.toStdString();
    const testsupport::ProbedStream* sound = result.first(s("audio"));
    ASSERT_NE(sound, nullptr);
    EXPECT_TRUE(sound->codecName.startsWith(s("pcm_s24"))) << sound->codecName.toStdString();
    EXPECT_EQ(sound->sampleRate, 48000);
    // The written file's integrated loudness is measured and must lie within 0.3 of the −23 LUFS
    // the name states.
    EXPECT_NEAR(
        ConversionEngine::AudioLevelAnalysis::analyzeIntegratedLoudness(path).integratedLUFS, -23.0,
        0.3);
}
