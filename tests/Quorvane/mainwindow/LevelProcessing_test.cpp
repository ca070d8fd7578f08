/*
 * Tests how the main-window model turns a level mode (none, dBFS peak or integrated loudness) and
 * two remembered targets into the level processing it selects, and how the loudness preset and the
 * loudness target keep each other in step. Each test builds a fresh model over the fixture's own
 * settings file, drives it only through setters or a preset, and reads back the selection, both
 * targets and the chosen preset. The panel's static helpers turn a slider position into a peak
 * target and a target into label text. The later tests check that the matching rules are skipped
 * while their controls are hidden, and that values written by a preset go through those rules
 * afterwards.
 */
#include "MainWindowTestSupport.h"

#include "Quorvane/mainwindow/LevelProcessingPanel.h"

#include <gtest/gtest.h>

using namespace Quorvane;
using mainwindowtest::ModelFixture;
using LevelMode = ContentView::LevelMode;

// The mode only chooses which stored target feeds the selection, and neither target is reset by a
// switch, so returning to dBFS after LUFS gives -20 again rather than the starting -0.2.
TEST(LevelProcessing, ModeDerivesTheTargetAndKeepsBothTargets)
{
    ModelFixture fixture;
    ContentView& model = *fixture.model;
    // A fresh model starts in mode none, with a peak target of -0.2 dBFS and a loudness target of
    // -23 under the EBU R 128 preset, as the checks below show.
    EXPECT_EQ(model.selectedLevelProcessing(), AudioLevelTarget::none());
    model.setLevelMode(LevelMode::dbfs);
    EXPECT_EQ(model.selectedLevelProcessing(), AudioLevelTarget::dbFS(-0.2f));
    // The slider value -200 becomes a -20.0 dBFS target, and the label prints it with one decimal.
    model.setDbfsTarget(LevelProcessingPanel::peakTargetForSlider(-200));
    EXPECT_EQ(model.dbfsTarget(), -20.0f);
    EXPECT_EQ(model.selectedLevelProcessing(), AudioLevelTarget::dbFS(-20.0f));
    EXPECT_EQ(LevelProcessingPanel::peakTargetText(model.dbfsTarget()),
        QStringLiteral("Target Peak Level: -20.0 dBFS"));

    // The first switch to LUFS uses the untouched loudness target -23, which is the EBU R 128
    // preset's loudness.
    model.setLevelMode(LevelMode::lufs);
    EXPECT_EQ(model.selectedLevelProcessing(), AudioLevelTarget::integratedLUFS(-23));
    EXPECT_EQ(model.selectedLUFSPreset(), AudioLevelPreset::ebur128());
    model.setLevelMode(LevelMode::dbfs);
    EXPECT_EQ(model.selectedLevelProcessing(), AudioLevelTarget::dbFS(-20.0f));

    // Mode none selects no processing but keeps both targets, -20 and -23, for a later switch.
    model.setLevelMode(LevelMode::none);
    EXPECT_EQ(model.selectedLevelProcessing(), AudioLevelTarget::none());
    EXPECT_EQ(model.dbfsTarget(), -20.0f);
    EXPECT_EQ(model.lufsTarget(), -23.0f);
}

TEST(LevelProcessing, LoudnessPresetAndTargetFollowEachOther)
{
    ModelFixture fixture;
    ContentView& model = *fixture.model;
    model.setLevelMode(LevelMode::lufs);

    // Choosing a standard writes its loudness into the target: Spotify gives -14.
    model.setSelectedLUFSPreset(AudioLevelPreset::spotify());
    EXPECT_EQ(model.lufsTarget(), -14.0f);
    EXPECT_EQ(model.selectedLevelProcessing(), AudioLevelTarget::integratedLUFS(-14));
    EXPECT_EQ(model.selectedLUFSPreset(), AudioLevelPreset::spotify());

    // -20 is no standard's loudness, so the preset becomes custom(-20); -24 is ATSC's, so the next
    // write snaps the preset to ATSC.
    model.setLufsTarget(-20);
    EXPECT_EQ(model.selectedLUFSPreset(), AudioLevelPreset::custom(-20));
    EXPECT_EQ(model.selectedLevelProcessing(), AudioLevelTarget::integratedLUFS(-20));
    model.setLufsTarget(-24);
    EXPECT_EQ(model.selectedLUFSPreset(), AudioLevelPreset::atsc());

    // "Custom" at a standard's loudness stays until the slider moves.
    model.setSelectedLUFSPreset(AudioLevelPreset::ebur128());
    model.setSelectedLUFSPreset(AudioLevelPreset::custom(model.lufsTarget()));
    EXPECT_EQ(model.lufsTarget(), -23.0f);
    EXPECT_EQ(model.selectedLUFSPreset(), AudioLevelPreset::custom(-23));
    // Moving the target to -22 and back to -23 counts as moving the slider, so the matching rule
    // runs again and turns custom(-23) into EBU R 128.
    model.setLufsTarget(-22);
    model.setLufsTarget(-23);
    EXPECT_EQ(model.selectedLUFSPreset(), AudioLevelPreset::ebur128());
    EXPECT_EQ(LevelProcessingPanel::loudnessTargetText(model.lufsTarget()),
        QStringLiteral("Target Loudness: -23 LUFS"));
}

TEST(LevelProcessing, RulesOfHiddenControlsDoNotRun)
{
    ModelFixture fixture;
    ContentView& model = *fixture.model;
    // Mode none: neither target group is shown.
    model.setLufsTarget(-20);
    model.setDbfsTarget(-6);
    EXPECT_EQ(model.selectedLUFSPreset(), AudioLevelPreset::ebur128());
    EXPECT_EQ(model.selectedLevelProcessing(), AudioLevelTarget::none());
    // Switching to LUFS uses the stored -20 and still does not rematch, so the mismatched pair
    // survives.
    model.setLevelMode(LevelMode::lufs);
    EXPECT_EQ(model.selectedLevelProcessing(), AudioLevelTarget::integratedLUFS(-20));
    EXPECT_EQ(model.selectedLUFSPreset(), AudioLevelPreset::ebur128());

    // A video whose sound passes through shows no panel at all.
    model.setSelectedOutputFormat(OutputFormat::video(VideoFormat::mp4));
    model.setAudioHandlingMode(AudioHandlingMode::passthrough);
    // Pass-through sound on a video hides the whole panel.
    EXPECT_FALSE(model.isLevelPanelShown());
    // While the panel is hidden the mode is still recorded as dBFS (its group shows once audio is
    // re-encoded), yet the selection stays at LUFS -20.
    model.setLevelMode(LevelMode::dbfs);
    EXPECT_EQ(model.selectedLevelProcessing(), AudioLevelTarget::integratedLUFS(-20));
    model.setAudioHandlingMode(AudioHandlingMode::reencode);
    EXPECT_TRUE(model.isDbfsGroupShown());
    // Once the panel shows again, mode changes reach the selection as before.
    model.setLevelMode(LevelMode::none);
    EXPECT_EQ(model.selectedLevelProcessing(), AudioLevelTarget::none());
}

TEST(LevelProcessing, PresetWritesRunTheShownRulesAfterwards)
{
    ModelFixture fixture;
    ContentView& model = *fixture.model;
    model.setSelectedOutputFormat(OutputFormat::audio(AudioFormat::m4a));
    model.setLevelMode(LevelMode::lufs);
    AudioPreset preset;
    preset.id = QUuid::createUuid();
    preset.outputFormat = OutputFormat::audio(AudioFormat::m4a);
    preset.audioCodec = AudioCodec::aac;
    preset.audioLevelProcessing = AudioLevelTarget::integratedLUFS(-16);
    preset.selectedLUFSPreset = AudioLevelPreset::custom(-16);
    // applyAudioPreset writes the target and the loudness preset first and then runs the shown
    // rules; -16 is no standard's loudness, so custom(-16) is kept.
    model.applyAudioPreset(preset);
    EXPECT_EQ(model.lufsTarget(), -16.0f);
    EXPECT_EQ(model.selectedLUFSPreset(), AudioLevelPreset::custom(-16));
    EXPECT_EQ(model.selectedLevelProcessing(), AudioLevelTarget::integratedLUFS(-16));

    // A standard's loudness written by a preset selects that standard.
    preset.audioLevelProcessing = AudioLevelTarget::integratedLUFS(-13);
    preset.selectedLUFSPreset = AudioLevelPreset::custom(-13);
    // -13 is YouTube's loudness, so the rules turn the preset's custom(-13) into the YouTube
    // preset.
    model.applyAudioPreset(preset);
    EXPECT_EQ(model.lufsTarget(), -13.0f);
    EXPECT_EQ(model.selectedLUFSPreset(), AudioLevelPreset::youtube());
}

// A preset whose loudness standard contradicts its target would make the two
// loudness rules undo each other forever; the window settles on the target.
TEST(LevelProcessing, ContradictoryLoudnessPresetSettlesOnItsTarget)
{
    ModelFixture fixture;
    ContentView& model = *fixture.model;
    model.setLevelMode(LevelMode::lufs);
    AudioPreset preset;
    preset.id = QUuid::createUuid();
    preset.outputFormat = OutputFormat::audio(AudioFormat::wav);
    preset.audioLevelProcessing = AudioLevelTarget::integratedLUFS(-16);
    preset.selectedLUFSPreset = AudioLevelPreset::spotify();
    // Spotify's loudness is -14 but the target is -16; the target wins and the preset becomes
    // custom(-16) instead of the two rules rewriting each other.
    model.applyAudioPreset(preset);
    EXPECT_EQ(model.lufsTarget(), -16.0f);
    EXPECT_EQ(model.selectedLUFSPreset(), AudioLevelPreset::custom(-16));
    EXPECT_EQ(model.selectedLevelProcessing(), AudioLevelTarget::integratedLUFS(-16));

    // And the rules work as before afterwards.
    model.setSelectedLUFSPreset(AudioLevelPreset::youtube());
    EXPECT_EQ(model.lufsTarget(), -13.0f);
    EXPECT_EQ(model.selectedLevelProcessing(), AudioLevelTarget::integratedLUFS(-13));
}
