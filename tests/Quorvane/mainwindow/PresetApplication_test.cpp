/*
 * Checks how choosing a preset fills the window's model and how the preset menu lists the store. A
 * preset's values are copied into the model, and values it leaves absent get defaults. The audio
 * codec rule then runs against the chosen container, and a level rule writes only the target of
 * its own mode. Choosing the already selected preset again changes nothing, and edits in the store
 * do not reach the window until the row is picked again. `PresetMenuModel` builds its rows from
 * `PresetStore`, with a divider only while both kinds exist.
 */
#include "MainWindowTestSupport.h"

#include "Quorvane/mainwindow/PresetMenuModel.h"
#include "platform/foundation/Console.h"

#include <gtest/gtest.h>

using namespace Quorvane;
using mainwindowtest::ModelFixture;
using LevelMode = ContentView::LevelMode;

namespace
{

// Searches the store by name and throws when none matches, so a missing built-in fails the test.
const AnyPreset& presetNamed(const PresetStore& store, const QString& name)
{
    for (const AnyPreset& preset : store.allPresets()) {
        if (preset.name() == name)
            return preset;
    }
    throw std::runtime_error("no preset " + name.toStdString());
}

struct WindowSettings {
    OutputFormat format;
    AudioCodec audioCodec;
    AudioBitrate bitrate;
    SampleRate sampleRate;
    BitDepth bitDepth;
    LevelMode levelMode;
    AudioLevelTarget levelProcessing;
};

WindowSettings settingsOf(const ContentView& model)
{
    return { model.selectedOutputFormat(), model.selectedAudioCodec(), model.selectedAudioBitrate(),
        model.selectedSampleRate(), model.selectedBitDepth(), model.levelMode(),
        model.selectedLevelProcessing() };
}

// Each call makes a new id, so every preset built here is distinct in the store.
VideoPreset videoPreset()
{
    VideoPreset preset;
    preset.id = QUuid::createUuid();
    preset.name = QStringLiteral("Test video");
    preset.outputFormat = OutputFormat::video(VideoFormat::mp4);
    return preset;
}

AudioPreset audioPreset()
{
    AudioPreset preset;
    preset.id = QUuid::createUuid();
    preset.name = QStringLiteral("Test audio");
    preset.outputFormat = OutputFormat::audio(AudioFormat::m4a);
    preset.audioCodec = AudioCodec::aac;
    return preset;
}

} // namespace

// Each built-in preset, applied to a window in its starting state, gives these
// settings (absent bit rate → 256 kbps, absent depth → 16-bit, codec rule applied).
TEST(PresetApplication, EveryBuiltInPresetFillsTheWindow)
{
    using enum AudioCodec;
    using enum AudioBitrate;
    using enum SampleRate;
    using enum BitDepth;
    const auto none = AudioLevelTarget::none();
    const auto mov = OutputFormat::video(VideoFormat::mov);
    const auto mp4 = OutputFormat::video(VideoFormat::mp4);
    const auto m4a = OutputFormat::audio(AudioFormat::m4a);
    struct Case {
        const char* name;
        WindowSettings expected;
    };
    // Shared values not repeated in the cases: every built-in leaves the EBU R128 preset,
    // re-encoding, LUFS -23 and dBFS -0.2 as they start.
    const Case cases[] = {
        { "H.264 Broadcast 25fps",
            { mov, pcm, kbps256, rate48000, depth24, LevelMode::lufs,
                AudioLevelTarget::integratedLUFS(-23) } },
        { "ProRes 422 1080p", { mov, pcm, kbps256, rate48000, depth16, LevelMode::none, none } },
        { "ProRes 4444 4K Alpha",
            { mov, pcm, kbps256, rate48000, depth24, LevelMode::none, none } },
        { "H.265 Master 4K", { mp4, aac, kbps256, rate48000, depth16, LevelMode::none, none } },
        { "YouTube 1080p", { mp4, aac, kbps192, rate44100, depth16, LevelMode::none, none } },
        { "WAV 24/48 (PCM)",
            { OutputFormat::audio(AudioFormat::wav), pcm, kbps256, rate48000, depth24,
                LevelMode::none, none } },
        { "ALAC 24/96", { m4a, alac, kbps256, rate96000, depth16, LevelMode::none, none } },
        { "CAF 24/48 (PCM)",
            { OutputFormat::audio(AudioFormat::caf), pcm, kbps256, rate48000, depth24,
                LevelMode::none, none } },
        { "HE-AAC v2 24k/48 (DAB+)",
            { m4a, heAacV2, kbps24, rate48000, depth16, LevelMode::none, none } },
        { "AAC 256k/44.1", { m4a, aac, kbps256, rate44100, depth16, LevelMode::none, none } },
    };
    for (const Case& c : cases) {
        // Failures are tagged with the preset name.
        SCOPED_TRACE(c.name);
        // A fresh fixture for each case, so every preset starts from the same state.
        ModelFixture fixture;
        ContentView& model = *fixture.model;
        model.choosePreset(presetNamed(fixture.presetStore, QString::fromUtf8(c.name)));
        const WindowSettings got = settingsOf(model);
        EXPECT_EQ(got.format, c.expected.format);
        EXPECT_EQ(got.audioCodec, c.expected.audioCodec);
        EXPECT_EQ(got.bitrate, c.expected.bitrate);
        EXPECT_EQ(got.sampleRate, c.expected.sampleRate);
        EXPECT_EQ(got.bitDepth, c.expected.bitDepth);
        EXPECT_EQ(got.levelMode, c.expected.levelMode);
        EXPECT_EQ(got.levelProcessing, c.expected.levelProcessing);
        EXPECT_EQ(model.selectedLUFSPreset(), AudioLevelPreset::ebur128());
        EXPECT_EQ(model.audioHandlingMode(), AudioHandlingMode::reencode);
        EXPECT_EQ(model.lufsTarget(), -23.0f);
        EXPECT_EQ(model.dbfsTarget(), -0.2f);
    }
}

TEST(PresetApplication, VideoPresetSetsVideoFieldsAndConstantQuality)
{
    ModelFixture fixture;
    ContentView& model = *fixture.model;
    // Custom CRF, average bit rate and passthrough are set first, so the test sees the preset
    // override each one.
    model.setUseCustomCRF(true);
    model.setQualityMode(QualityMode::averageBitrate(5'000'000));
    model.setAudioHandlingMode(AudioHandlingMode::passthrough);
    // Collects the lines written to the console while it is alive.
    platform::foundation::Console::Capture console;
    model.choosePreset(presetNamed(fixture.presetStore, QStringLiteral("ProRes 4444 4K Alpha")));
    EXPECT_EQ(model.selectedVideoCodec(), VideoCodec::prores4444);
    EXPECT_EQ(model.selectedResolution(), VideoResolution::p2160);
    EXPECT_EQ(model.selectedFrameRate(), VideoFrameRate::source);
    // The preset's CRF 18 becomes constant quality, is copied into `customCRF`, and custom CRF is
    // turned off.
    EXPECT_EQ(model.qualityMode(), QualityMode::constant(18));
    EXPECT_EQ(model.customCRF(), 18.0);
    EXPECT_FALSE(model.useCustomCRF());
    EXPECT_EQ(model.audioHandlingMode(), AudioHandlingMode::reencode);
    EXPECT_EQ(model.selectedInterlacingHandlingMode(), InterlacingHandlingMode::keepOriginal);
    EXPECT_EQ(console.lines(),
        (QStringList { "🎯 Applying video preset: ProRes 4444 4K Alpha", "   Preset resolution: 4K",
            "   Before: selectedResolution = 1080p", "   After: selectedResolution = 4K" }));

    // Broadcast names no resolution, so the selection becomes nullopt and is logged as nil.
    model.choosePreset(presetNamed(fixture.presetStore, QStringLiteral("H.264 Broadcast 25fps")));
    EXPECT_EQ(model.selectedResolution(), std::nullopt);
    EXPECT_TRUE(console.contains(QStringLiteral("   After: selectedResolution = nil")));
}

TEST(PresetApplication, CodecRuleRunsAfterTheCopyAndAbsentValuesGetDefaults)
{
    ModelFixture fixture;
    ContentView& model = *fixture.model;
    // These values will be overwritten by the defaults for what the preset leaves absent.
    model.setSelectedBitDepth(BitDepth::depth24);
    model.setSelectedAudioBitrate(AudioBitrate::kbps64);
    VideoPreset preset = videoPreset();
    preset.audioCodec = AudioCodec::pcm; // not allowed in MP4
    model.applyVideoPreset(preset);
    // PCM is replaced by AAC for MP4. The absent bit rate becomes 256 kbps and the absent depth
    // 16-bit, whatever was set before.
    EXPECT_EQ(model.selectedAudioCodec(), AudioCodec::aac);
    EXPECT_EQ(model.selectedAudioBitrate(), AudioBitrate::kbps256);
    EXPECT_EQ(model.selectedBitDepth(), BitDepth::depth16);
}

TEST(PresetApplication, LevelRuleWritesOnlyTheTargetOfItsMode)
{
    ModelFixture fixture;
    ContentView& model = *fixture.model;
    VideoPreset peak = videoPreset();
    peak.audioLevelProcessing = AudioLevelTarget::dbFS(-3.5f);
    model.applyVideoPreset(peak);
    // A dBFS level sets the mode and the dBFS target only. The LUFS target keeps -23.
    EXPECT_EQ(model.levelMode(), LevelMode::dbfs);
    EXPECT_EQ(model.dbfsTarget(), -3.5f);
    EXPECT_EQ(model.selectedLevelProcessing(), AudioLevelTarget::dbFS(-3.5f));
    EXPECT_EQ(model.lufsTarget(), -23.0f);

    AudioPreset loud = audioPreset();
    loud.audioLevelProcessing = AudioLevelTarget::integratedLUFS(-14);
    loud.selectedLUFSPreset = AudioLevelPreset::spotify();
    // A LUFS level with Spotify sets the mode, the LUFS target and the loudness preset. The dBFS
    // target keeps -3.5 from the last step.
    model.applyAudioPreset(loud);
    EXPECT_EQ(model.levelMode(), LevelMode::lufs);
    EXPECT_EQ(model.lufsTarget(), -14.0f);
    EXPECT_EQ(model.selectedLUFSPreset(), AudioLevelPreset::spotify());
    EXPECT_EQ(model.selectedLevelProcessing(), AudioLevelTarget::integratedLUFS(-14));
    EXPECT_EQ(model.dbfsTarget(), -3.5f);

    // No level: the mode and the handed-over target go, both targets stay.
    model.applyVideoPreset(videoPreset());
    EXPECT_EQ(model.levelMode(), LevelMode::none);
    EXPECT_EQ(model.selectedLevelProcessing(), AudioLevelTarget::none());
    EXPECT_EQ(model.dbfsTarget(), -3.5f);
    EXPECT_EQ(model.lufsTarget(), -14.0f);
}

TEST(PresetApplication, AudioPresetLeavesVideoSettingsAndDatesAlone)
{
    ModelFixture fixture;
    ContentView& model = *fixture.model;
    // YouTube sets the video fields that the audio preset must leave alone.
    model.choosePreset(presetNamed(fixture.presetStore, QStringLiteral("YouTube 1080p")));
    model.setMetadataKeepOriginalDate(false);
    AudioPreset preset = audioPreset();
    preset.keepOriginalDate = true;
    preset.writeDateToFilename = true;
    // The audio preset asks for both date options, yet both stay off. It changes the format to M4A
    // but no video field.
    model.choosePreset(AnyPreset(preset));
    EXPECT_EQ(model.selectedOutputFormat(), OutputFormat::audio(AudioFormat::m4a));
    EXPECT_EQ(model.selectedVideoCodec(), VideoCodec::h264);
    EXPECT_EQ(model.selectedResolution(), VideoResolution::p1080);
    EXPECT_EQ(model.qualityMode(), QualityMode::constant(23));
    EXPECT_EQ(model.selectedInterlacingHandlingMode(), InterlacingHandlingMode::makeProgressive);
    EXPECT_FALSE(model.metadataKeepOriginalDate());
    EXPECT_FALSE(model.metadataWriteDateToFilename());
}

TEST(PresetApplication, ChoosingTheSamePresetDoesNotReapplyButComingBackDoes)
{
    ModelFixture fixture;
    ContentView& model = *fixture.model;
    const AnyPreset youtube = presetNamed(fixture.presetStore, QStringLiteral("YouTube 1080p"));
    model.choosePreset(youtube);
    model.setSelectedVideoCodec(VideoCodec::h265);
    // Choosing the selected preset again does not reapply it, so the hand-set H.265 stays.
    model.choosePreset(youtube);
    EXPECT_EQ(model.selectedVideoCodec(), VideoCodec::h265);

    // "Select a preset…" changes the selection but no setting.
    model.choosePreset(std::nullopt);
    EXPECT_EQ(model.selectedAnyPreset(), std::nullopt);
    EXPECT_EQ(model.selectedVideoCodec(), VideoCodec::h265);

    // Coming back after clearing the selection reapplies YouTube, giving H.264 again.
    model.choosePreset(youtube);
    EXPECT_EQ(model.selectedVideoCodec(), VideoCodec::h264);
}

TEST(PresetApplication, AppearanceSelectsAndAppliesTheFirstPreset)
{
    ModelFixture fixture;
    ContentView& model = *fixture.model;
    // On appearance the first store preset is selected and applied: MOV, 25 fps and LUFS levels.
    model.contentViewOnAppear();
    ASSERT_TRUE(model.selectedAnyPreset());
    EXPECT_EQ(*model.selectedAnyPreset(), fixture.presetStore.allPresets().first());
    EXPECT_EQ(model.selectedOutputFormat(), OutputFormat::video(VideoFormat::mov));
    EXPECT_EQ(model.selectedFrameRate(), VideoFrameRate::fps25);
    EXPECT_EQ(model.levelMode(), LevelMode::lufs);
    // Each appearance is paired with a disappearance.
    model.contentViewOnDisappear();
}

TEST(PresetApplication, AppearanceWithAnEmptyStoreSelectsNothing)
{
    ModelFixture fixture;
    // Copies the list first, since presets are deleted while looping.
    const auto all = fixture.presetStore.allPresets();
    for (const AnyPreset& preset : all)
        fixture.presetStore.deletePreset(preset.id());
    ContentView& model = *fixture.model;
    model.contentViewOnAppear();
    EXPECT_EQ(model.selectedAnyPreset(), std::nullopt);
    // With nothing to apply, the starting WAV and PCM settings stay.
    EXPECT_EQ(model.selectedOutputFormat(), OutputFormat::audio(AudioFormat::wav));
    EXPECT_EQ(model.selectedAudioCodec(), AudioCodec::pcm);
    PresetMenuModel menu(model);
    ASSERT_EQ(menu.rows().size(), 1);
    EXPECT_EQ(menu.rows().first().text, QStringLiteral("Select a preset…"));
    // Row 0 is the no-preset row, and it is chosen.
    EXPECT_EQ(menu.chosenRow(), 0);
    model.contentViewOnDisappear();
}

TEST(PresetMenu, RowsFollowTheStoreWithADividerOnlyBetweenBothKinds)
{
    ModelFixture fixture;
    PresetStore& store = fixture.presetStore;
    PresetMenuModel menu(*fixture.model);
    using Kind = PresetMenuModel::Row::Kind;
    auto kinds = [&menu] {
        QList<Kind> list;
        for (const auto& row : menu.rows())
            list.append(row.kind);
        return list;
    };
    // 12 rows: the no-preset row, five presets in rows 1 to 5, the divider at row 6, and five more
    // presets in rows 7 to 11.
    ASSERT_EQ(menu.rows().size(), 12);
    EXPECT_EQ(menu.rows()[5].kind, Kind::preset);
    EXPECT_EQ(menu.rows()[6].kind, Kind::divider);
    const AnyPreset& first = store.allPresets().first();
    // A preset row reads its name, an em dash, then its summary.
    EXPECT_EQ(menu.rows()[1].text, first.name() + QStringLiteral(" — ") + first.presetSummary());

    const auto all = store.allPresets();
    for (const AnyPreset& preset : all) {
        if (preset.isAudio())
            store.deletePreset(preset.id());
    }
    // With only video presets left, no divider appears.
    EXPECT_EQ(kinds(),
        (QList<Kind> { Kind::noPreset, Kind::preset, Kind::preset, Kind::preset, Kind::preset,
            Kind::preset }));
    for (const AnyPreset& preset : all) {
        if (preset.isVideo())
            store.deletePreset(preset.id());
    }
    store.addPreset(AnyPreset(audioPreset()));
    // A lone audio preset also has no divider.
    EXPECT_EQ(kinds(), (QList<Kind> { Kind::noPreset, Kind::preset }));
}

TEST(PresetMenu, AnEditedSelectionShowsNoRowUntilPickedAgain)
{
    ModelFixture fixture;
    ContentView& model = *fixture.model;
    PresetMenuModel menu(model);
    // Picking row 2 selects that row's preset.
    menu.pick(2);
    ASSERT_TRUE(model.selectedAnyPreset());
    EXPECT_EQ(menu.chosenRow(), 2);
    const AnyPreset chosen = *model.selectedAnyPreset();

    VideoPreset edited = *chosen.videoPreset();
    edited.videoCodec = VideoCodec::h265;
    // Replaces the stored preset under the same id with an H.265 version.
    fixture.presetStore.updatePreset(AnyPreset(edited));
    // The window keeps its copy and its settings.
    EXPECT_EQ(model.selectedAnyPreset(), chosen);
    // The window's copy no longer matches a store row, so no row is chosen.
    EXPECT_EQ(menu.chosenRow(), -1);
    EXPECT_EQ(model.selectedVideoCodec(), VideoCodec::prores422);

    menu.pick(2);
    EXPECT_EQ(menu.chosenRow(), 2);
    // Picking row 2 again applies the edited version, so the codec becomes H.265.
    EXPECT_EQ(model.selectedVideoCodec(), VideoCodec::h265);
}
