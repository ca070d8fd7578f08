// The preset manager and the main window share one preset store: a saved
// preset is offered by the window's preset menu at once, and choosing it
// there goes through the window's level rules.
#include "Quorvane/mainwindow/MainWindowTestSupport.h"
#include "Quorvane/mainwindow/PresetMenuModel.h"
#include "Quorvane/shell/PresetManagerModel.h"

#include <gtest/gtest.h>

using namespace Quorvane;

TEST(PresetManagerToMainWindow, ASavedPresetIsChosenInTheWindowUnderItsLevelRules)
{
    mainwindowtest::ModelFixture fixture;
    ContentView& window = *fixture.model;
    PresetMenuModel menu(window);
    window.setSelectedOutputFormat(OutputFormat::audio(AudioFormat::wav));
    window.setLevelMode(ContentView::LevelMode::lufs);
    ASSERT_EQ(window.lufsTarget(), -23.0f);

    PresetManagerModel manager(fixture.presetStore, {});
    manager.viewAppeared();
    manager.addNewPreset();
    manager.setEditingPresetName(QStringLiteral("Podcast"));
    manager.setEditingOutputFormat(OutputFormat::audio(AudioFormat::wav));
    manager.setEditingLevelMode(PresetManagerModel::LevelMode::lufs);
    manager.setEditingLUFSTarget(-23.0f);
    manager.setEditingLUFSPreset(AudioLevelPreset::spotify());
    manager.savePreset();

    const auto saved = std::find_if(fixture.presetStore.allPresets().cbegin(),
        fixture.presetStore.allPresets().cend(),
        [](const AnyPreset& preset) { return preset.name() == QStringLiteral("Podcast"); });
    ASSERT_NE(saved, fixture.presetStore.allPresets().cend());
    ASSERT_TRUE(saved->isAudio());
    EXPECT_EQ(saved->audioPreset()->audioLevelProcessing, AudioLevelTarget::integratedLUFS(-23.0f));
    const auto row = std::find_if(menu.rows().cbegin(), menu.rows().cend(),
        [&](const PresetMenuModel::Row& entry) { return entry.preset == *saved; });
    ASSERT_NE(row, menu.rows().cend()) << "the window's menu offers the saved preset";

    // The target is already −23, so only the standard changes: its rule moves
    // the target to the standard's −14.
    menu.pick(static_cast<int>(row - menu.rows().cbegin()));
    EXPECT_EQ(window.selectedAnyPreset(), std::optional<AnyPreset>(*saved));
    EXPECT_EQ(window.selectedLUFSPreset(), AudioLevelPreset::spotify());
    EXPECT_EQ(window.lufsTarget(), -14.0f);
    EXPECT_EQ(window.selectedLevelProcessing(), AudioLevelTarget::integratedLUFS(-14.0f));
}
