/*
 * Checks a freshly built ContentView through ModelFixture: the values it starts with, how a stored
 * default output path is restored, that a memory-pressure notification only prints a console line
 * and only while the model exists, and that confirming an overwrite is harmless without pending
 * settings. Each test builds its own fixture, and the loop in the stored-path test builds one per
 * case.
 */
#include "MainWindowTestSupport.h"

#include "platform/foundation/Console.h"
#include "platform/foundation/NotificationHub.h"

#include <QDir>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace Quorvane;
using mainwindowtest::ModelFixture;
using platform::foundation::Console;

TEST(ContentViewState, FreshInstallationValues)
{
    // Taken before the fixture is built, so the custom creation date, which the model sets while
    // it is built, must fall between this time and a later current time.
    const QDateTime before = QDateTime::currentDateTime();
    ModelFixture fixture;
    const ContentView& m = *fixture.model;

    EXPECT_EQ(m.selectedOutputFormat(), OutputFormat::audio(AudioFormat::wav));
    EXPECT_EQ(m.selectedVideoCodec(), VideoCodec::h264);
    EXPECT_EQ(m.selectedResolution(), VideoResolution::p1080);
    EXPECT_EQ(m.selectedFrameRate(), VideoFrameRate::source);
    EXPECT_EQ(m.qualityMode(), QualityMode::constant(23));
    EXPECT_EQ(m.selectedExportQuality(), ExportQualityPreset::highest);
    EXPECT_EQ(m.customCRF(), 23.0);
    EXPECT_FALSE(m.useCustomCRF());
    EXPECT_EQ(m.selectedInterlacingHandlingMode(), InterlacingHandlingMode::makeProgressive);
    EXPECT_EQ(m.selectedQualityType(), QualityModeType::constant);
    EXPECT_EQ(m.audioHandlingMode(), AudioHandlingMode::reencode);
    EXPECT_EQ(m.selectedAudioCodec(), AudioCodec::pcm);
    EXPECT_EQ(m.selectedSampleRate(), SampleRate::rate48000);
    EXPECT_EQ(m.selectedBitDepth(), BitDepth::depth24);
    EXPECT_EQ(m.selectedAudioBitrate(), AudioBitrate::kbps256);
    EXPECT_FALSE(m.selectedAnyPreset().has_value());
    EXPECT_EQ(m.levelMode(), ContentView::LevelMode::none);
    EXPECT_EQ(m.selectedLevelProcessing(), AudioLevelTarget::none());
    EXPECT_FLOAT_EQ(m.dbfsTarget(), -0.2f);
    EXPECT_FLOAT_EQ(m.lufsTarget(), -23.0f);
    EXPECT_EQ(m.selectedLUFSPreset(), AudioLevelPreset::ebur128());
    EXPECT_EQ(m.targetBitrate(), 5'000'000);
    EXPECT_EQ(m.minBitrate(), 1'000'000);
    EXPECT_EQ(m.maxBitrate(), 10'000'000);
    EXPECT_TRUE(m.includeSettingsInFilename());
    EXPECT_TRUE(m.overwriteExisting());
    EXPECT_TRUE(m.createSubfolders());
    EXPECT_FALSE(m.useSourceDirectory());
    // Both the output folder and the default path start as the home folder plus "/Downloads"; a
    // home of /home/a gives /home/a/Downloads.
    EXPECT_EQ(m.outputDirectory(), QDir::homePath() + QStringLiteral("/Downloads"));
    EXPECT_EQ(m.defaultOutputDirectoryPath(), QDir::homePath() + QStringLiteral("/Downloads"));
    EXPECT_FALSE(m.securityScopedOutputURL().has_value());
    EXPECT_FALSE(m.isMetadataEditorExpanded());
    EXPECT_FALSE(m.metadataKeepOriginalDate());
    EXPECT_FALSE(m.metadataUseCustomDate());
    EXPECT_FALSE(m.metadataWriteDateToFilename());
    EXPECT_GE(m.metadataCustomCreationDate(), before);
    EXPECT_LE(m.metadataCustomCreationDate(), QDateTime::currentDateTime());
    // The failure message carries the text that was found not empty.
    for (const QString& text : { m.metadataTitle(), m.metadataArtist(), m.metadataAlbum(),
             m.metadataGenre(), m.metadataYear(), m.metadataComposer(), m.metadataAlbumArtist(),
             m.metadataComments(), m.detectedFileFormat(), m.alertMessage() })
        EXPECT_TRUE(text.isEmpty()) << text.toStdString();
    EXPECT_TRUE(m.currentFileMetadata().isEmpty());
    EXPECT_TRUE(m.selectedFiles().isEmpty());
    EXPECT_FALSE(m.showOverwriteWarning());
    EXPECT_FALSE(m.pendingConversionSettings().has_value());
    EXPECT_FALSE(m.showingDirectoryPicker());
    EXPECT_FALSE(m.isDragOver());
    EXPECT_FALSE(m.showingAlert());
}

// The stored default folder decides the output folder when the scroll area
// first shows: empty text changes nothing; a missing folder is taken as is.
TEST(ContentViewState, StoredOutputPathCases)
{
    struct Case {
        const char* name;
        std::optional<QString> stored;
        QString expected;
    };
    const QString downloads = QDir::homePath() + QStringLiteral("/Downloads");
    const QString missing = QStringLiteral("/nowhere/quorvane-missing-folder");
    const Case cases[] = {
        { "unset", std::nullopt, downloads },
        { "empty", QString(), downloads },
        { "missing folder", missing, missing },
        { "existing folder", QDir::tempPath(), QDir::tempPath() },
    };
    // A new fixture for each case keeps one case's stored key from reaching the next.
    for (const Case& c : cases) {
        ModelFixture fixture;
        // The unset case writes no key at all, which differs from writing an empty string; both
        // must leave the Downloads default in place.
        if (c.stored)
            fixture.defaults.setString(QStringLiteral("defaultOutputDirectoryPath"), *c.stored);
        fixture.model->restoreOutputDirectoryFromPath();
        EXPECT_EQ(fixture.model->outputDirectory(), c.expected) << c.name;
    }
}

TEST(ContentViewState, MemoryPressurePrintsAndChangesNothing)
{
    ModelFixture fixture;
    // The spy counts every fieldChanged emitted during the post; a count of zero means no field of
    // the model changed.
    QSignalSpy changes(fixture.model.get(), &ContentView::fieldChanged);
    // The capture collects console lines printed from here on.
    Console::Capture console;
    platform::foundation::NotificationHub::instance().postMemoryPressureDetected();
    // Exactly one line: the model observes the notification once, not once per registration.
    EXPECT_EQ(
        console.lines().count(QStringLiteral("⚠️ Memory pressure detected in ContentView")), 1);
    EXPECT_EQ(changes.count(), 0);

    // The observer goes with its window.
    fixture.model.reset();
    // Dropping the earlier lines makes the check below see only what the second post prints.
    console.clear();
    platform::foundation::NotificationHub::instance().postMemoryPressureDetected();
    EXPECT_FALSE(
        console.contains(QStringLiteral("⚠️ Memory pressure detected in ContentView")));
}

TEST(ContentViewState, ConfirmOverwriteWithoutPendingConversionDoesNothing)
{
    ModelFixture fixture;
    QSignalSpy changes(fixture.model.get(), &ContentView::fieldChanged);
    // With no pending settings, confirmOverwrite emits no field change and starts no batch.
    fixture.model->confirmOverwrite();
    EXPECT_EQ(changes.count(), 0);
    EXPECT_FALSE(fixture.model->mediaConverter().isBatchRunning());

    // Even a default-built PendingConversion counts as pending; confirming it clears the pending
    // settings.
    fixture.model->setPendingConversionSettings(PendingConversion {});
    fixture.model->confirmOverwrite();
    EXPECT_FALSE(fixture.model->pendingConversionSettings().has_value());
}
