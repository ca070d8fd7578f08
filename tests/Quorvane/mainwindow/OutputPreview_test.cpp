/*
 * Checks the text the model shows for the output name before a batch runs. It covers the settings
 * suffix, subfolders, a date inserted into the name, the creation-date summary and its
 * screen-reader form across locales, and Keep Original Date. One test also runs real conversions
 * to prove the preview matches the file actually written. `RealModelFixture` supplies a working
 * model, a temp folder and recorded alerts.
 */
#include "MainWindowTestSupport.h"

#include "support/MediaFixtures.h"
#include "support/MediaProbe.h"
#include "support/Utf8String.h"

#include <QFileInfo>
#include <QLocale>
#include <QTest>

#include <gtest/gtest.h>

using namespace Quorvane;
using mainwindowtest::RealModelFixture;

namespace
{

using testsupport::s;

} // namespace

TEST(OutputPreview, DefaultsOptionsAndTheDateChosenForTheName)
{
    RealModelFixture f;
    ContentView& m = *f.model;
    // The default preview nests the file under `Audio/wav` and puts the settings in parentheses
    // after the base name `example`.
    EXPECT_EQ(m.outputPathPreview(), s("Audio/wav/example (PCM_48kHz_24bit).wav"));
    EXPECT_TRUE(m.outputFilenamePreview().startsWith(
        s("Audio/wav/example (PCM_48kHz_24bit).wav\n📅 Creation Date: ")));
    EXPECT_TRUE(m.creationDateSummary().endsWith(s(" (current)")));

    // A date chosen for the name appears in the name shown and in the date line.
    m.setMetadataUseCustomDate(true);
    m.setMetadataCustomCreationDate(QDateTime(QDate(2025, 3, 1), QTime(10, 30)));
    m.setMetadataWriteDateToFilename(true);
    // Custom date plus write-to-filename inserts `_2025-03-01` between the base name and the
    // settings.
    EXPECT_EQ(m.outputPathPreview(), s("Audio/wav/example_2025-03-01 (PCM_48kHz_24bit).wav"));
    EXPECT_TRUE(m.creationDateSummary().endsWith(s(" (custom) → filename: 2025-03-01")))
        << m.creationDateSummary().toStdString();
    // The summary shows the time in the default locale's short format.
    EXPECT_TRUE(
        m.creationDateSummary().contains(QLocale().toString(QTime(10, 30), QLocale::ShortFormat)));
    m.setMetadataWriteDateToFilename(false);

    // What a screen reader is given leaves the seconds out, and only them,
    // in every locale's way of writing the time.
    const QDateTime withSeconds(QDate(2025, 3, 1), QTime(10, 30, 45));
    // A time with seconds, 45, to see where seconds show up.
    m.setMetadataCustomCreationDate(withSeconds);
    for (const QLocale& locale : { QLocale(QLocale::English, QLocale::UnitedKingdom),
             QLocale(QLocale::English, QLocale::UnitedStates), QLocale(QLocale::German),
             QLocale(QLocale::Finnish), QLocale::c() }) {
        // Each pass changes the default locale that both previews format with.
        QLocale::setDefault(locale);
        const QString shown = m.outputFilenamePreview();
        const QString spoken = m.outputFilenamePreview(true);
        // The spoken form drops the 45 seconds. Nothing else in 2025-03-01 10:30 contains "45", so
        // this catches only the seconds.
        EXPECT_FALSE(spoken.contains(s("45"))) << spoken.toStdString();
        // The minutes, 30, still appear, written as this locale writes them.
        EXPECT_TRUE(spoken.contains(locale.toString(QTime(10, 30), s("mm"))))
            << spoken.toStdString();
        EXPECT_TRUE(spoken.endsWith(s(" (custom)"))) << spoken.toStdString();
        // The first line, the path, is the same in both forms. Only the date line differs.
        EXPECT_EQ(spoken.section(QLatin1Char('\n'), 0, 0), shown.section(QLatin1Char('\n'), 0, 0));
        // The shown form keeps the seconds only where the locale's short time format itself has
        // seconds.
        if (locale.timeFormat(QLocale::ShortFormat).contains(s("ss"))) {
            EXPECT_TRUE(shown.contains(s("45"))) << shown.toStdString();
        }
    }
    QLocale::setDefault(QLocale());

    // Keeping the original date: found or not.
    m.setMetadataKeepOriginalDate(true);
    // Keep Original Date without any file metadata falls back to the current time and says so.
    EXPECT_TRUE(m.creationDateSummary().endsWith(s(" (no original found, using current)")));
    // Giving the current file a creationDate turns the source into "(original)" with that year.
    m.setCurrentFileMetadata({ { s("creationDate"), QDateTime(QDate(2020, 1, 2), QTime(8, 0)) } });
    EXPECT_TRUE(m.creationDateSummary().endsWith(s(" (original)")));
    EXPECT_TRUE(m.creationDateSummary().contains(s("2020")));

    // The first file's base name (last extension only), options off.
    m.setSelectedFiles({ f.dir.file(s("clip.final.mov")) });
    m.setSelectedOutputFormat(OutputFormat::audio(AudioFormat::m4a));
    m.setSelectedAudioCodec(AudioCodec::heAacV2);
    m.setSelectedAudioBitrate(AudioBitrate::kbps24);
    m.setSelectedLevelProcessing(AudioLevelTarget::integratedLUFS(-23));
    // The suffix reads codec, bit rate, sample rate and level, under `Audio/m4a`.
    EXPECT_EQ(m.outputPathPreview(), s("Audio/m4a/clip.final (HE-AAC v2_24k_48kHz_LUFS-23).m4a"));
    m.setCreateSubfolders(false);
    m.setIncludeSettingsInFilename(false);
    // With subfolders and settings both off, only the base name and new extension remain.
    EXPECT_EQ(m.outputPathPreview(), s("clip.final.m4a"));
}

TEST(OutputPreview, ShowsThePathARealConversionWrites)
{
    RealModelFixture f;
    ContentView& m = *f.model;

    struct Case {
        const char* name;
        QString input;
        OutputFormat format;
        AudioCodec codec;
    };
    // The lambda is called at once to build the options for a 0.2 s MOV with sound.
    const QString video = testsupport::makeVideoFile(f.dir.file(s("in/take one.mov")), [] {
        testsupport::VideoFixtureOptions options;
        options.container = testsupport::VideoContainer::Mov;
        options.durationSeconds = 0.2;
        options.withAudio = true;
        return options;
    }());
    const QString audio = testsupport::makeAudioFile(f.dir.file(s("in/tone.v2.wav")), [] {
        testsupport::AudioFixtureOptions options;
        options.durationSeconds = 0.2;
        return options;
    }());
    const Case cases[] = {
        { "video", video, OutputFormat::video(VideoFormat::mp4), AudioCodec::aac },
        { "audio", audio, OutputFormat::audio(AudioFormat::aiff), AudioCodec::pcm },
    };
    // No resolution is chosen, so none appears in the name.
    m.setSelectedResolution(std::nullopt);
    // A dBFS target of -1 appears in names as `dBFS-1.0`.
    m.setSelectedLevelProcessing(AudioLevelTarget::dbFS(-1));
    for (const Case& c : cases) {
        m.setSelectedFiles({ c.input });
        m.setSelectedOutputFormat(c.format);
        m.setSelectedAudioCodec(c.codec);
        // The preview is read before converting and then looked for on disk. It is relative to the
        // output folder.
        const QString shown = m.outputPathPreview();
        m.startConversion();
        // If the batch does not end, the ASSERT stops the test rather than probing a missing file.
        ASSERT_TRUE(f.waitForBatchEnd()) << c.name;
        batchtests::processPendingEvents();
        // Any alert means the conversion failed. The message prints the first alert's text, or
        // empty text when there are none.
        EXPECT_TRUE(f.alerts.alerts.isEmpty())
            << c.name << ": " << f.alerts.alerts.value(0).informativeText.toStdString();
        const QString written = m.outputDirectory() + s("/") + shown;
        EXPECT_TRUE(QFileInfo::exists(written)) << c.name << ": " << written.toStdString();
        EXPECT_TRUE(testsupport::probe(written).ok()) << c.name;
    }
    // Video outputs go under `Video/MP4`, with the format in upper case.
    EXPECT_EQ(QFileInfo(m.outputDirectory() + s("/Video/MP4")).isDir(), true);
    // The video's name carries the progressive part that the batch adds.
    EXPECT_TRUE(QFileInfo::exists(m.outputDirectory()
        + s("/Video/MP4/take one (H.264_CRF23_Progressive_AAC_256k_48kHz_dBFS-1.0).mp4")));
}

namespace
{

// Makes a 0.2 s MOV whose `creation_time` tag is the given text, and returns the path from
// `makeVideoFile`.
QString taggedClip(const QString& path, const char* creationTime)
{
    testsupport::VideoFixtureOptions options;
    options.container = testsupport::VideoContainer::Mov;
    options.durationSeconds = 0.2;
    options.tags = { { "creation_time", creationTime } };
    return testsupport::makeVideoFile(path, options);
}

} // namespace

// "Keep Original Date" describes the first listed file, whichever file the
// editor read last, and the name's date is the one the batch will write. A
// file whose date is not known yet is not read for the preview.
TEST(OutputPreview, KeepOriginalDateDescribesTheFirstListedFile)
{
    RealModelFixture f;
    ContentView& m = *f.model;
    const QString march = taggedClip(f.dir.file(s("march.mov")), "2021-03-04T10:00:00Z");
    const QString july = taggedClip(f.dir.file(s("july.mov")), "2022-07-08T10:00:00Z");
    // This file is never made, so no date can be known for it.
    const QString unread = f.dir.file(s("unread.mov"));
    m.setSelectedFiles({ march, july });
    m.setIsMetadataEditorExpanded(true);
    m.setMetadataWriteDateToFilename(true);
    m.setMetadataKeepOriginalDate(true);
    // Waits up to 10 s for pending metadata to be stored before reading any file.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m.isStoringPendingMetadata(); }, 10000));
    // The editor now holds July's date, but the summary must still describe March, the first
    // listed file.
    m.readFileMetadata(july);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return m.currentFileMetadata().value(s("creationDate")).toDateTime().isValid(); },
        10000));

    QString summary = m.creationDateSummary();
    // The date comes from `march.mov`'s tag and goes into both the summary and March's preview
    // name.
    EXPECT_TRUE(summary.endsWith(s(" (original) → filename: 2021-03-04"))) << summary.toStdString();
    EXPECT_TRUE(summary.contains(s("2021"))) << summary.toStdString();
    EXPECT_FALSE(summary.contains(s("2022"))) << summary.toStdString();
    EXPECT_TRUE(m.outputPathPreview().contains(s("march_2021-03-04 ")));

    // With the unread file first, its unknown date falls back to today, written `yyyy-MM-dd`.
    m.setSelectedFiles({ unread, march, july });
    const QString today = QDate::currentDate().toString(s("yyyy-MM-dd"));
    summary = m.creationDateSummary();
    EXPECT_TRUE(summary.endsWith(s(" (no original found, using current) → filename: ") + today))
        << summary.toStdString();
}

// Under Passthrough the video name says so in place of the unused sound
// settings and level; the preview shows the name the batch writes.
TEST(OutputPreview, PassthroughNamesTheCopiedSound)
{
    RealModelFixture f;
    ContentView& m = *f.model;
    m.setSelectedFiles({ f.dir.file(s("clip.mov")) });
    m.setSelectedOutputFormat(OutputFormat::video(VideoFormat::mp4));
    m.setSelectedVideoCodec(VideoCodec::h264);
    m.setSelectedResolution(VideoResolution::p1080);
    m.setSelectedFrameRate(VideoFrameRate::source);
    m.setQualityMode(QualityMode::constant(23));
    m.setSelectedInterlacingHandlingMode(InterlacingHandlingMode::keepOriginal);
    m.setSelectedLevelProcessing(AudioLevelTarget::integratedLUFS(-23));
    m.setAudioHandlingMode(AudioHandlingMode::passthrough);
    // Under Passthrough the codec, bit rate and level settings are left out and `Passthrough`
    // takes their place. Resolution and CRF stay.
    EXPECT_EQ(m.outputPathPreview(), s("Video/MP4/clip (H.264_1080p_CRF23_Passthrough).mp4"));
    // Make Progressive adds `_Progressive` before `Passthrough`.
    m.setSelectedInterlacingHandlingMode(InterlacingHandlingMode::makeProgressive);
    EXPECT_EQ(
        m.outputPathPreview(), s("Video/MP4/clip (H.264_1080p_CRF23_Progressive_Passthrough).mp4"));
    // Re-encoding brings the level suffix back, here `_LUFS-23`.
    m.setAudioHandlingMode(AudioHandlingMode::reencode);
    EXPECT_TRUE(m.outputPathPreview().endsWith(s("_LUFS-23).mp4")))
        << m.outputPathPreview().toStdString();
}
