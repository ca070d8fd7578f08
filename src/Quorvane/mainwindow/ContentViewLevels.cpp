#include "Quorvane/mainwindow/ContentView.h"

// The level panel's rules: they keep selectedLevelProcessing, the target the
// converter reads, in step with the mode, the two targets and the loudness
// preset. SettingsChangeHandlers calls them after their field changed while
// their control is shown.

namespace Quorvane
{

ContentView::LevelPanelPlace ContentView::levelPanelPlace() const
{
    if (selectedOutputFormat_.isAudio())
        return LevelPanelPlace::audioCard;
    if (audioHandlingMode_ == AudioHandlingMode::reencode)
        return LevelPanelPlace::videoCard;
    return LevelPanelPlace::none;
}

void ContentView::onLevelModeChange(LevelMode mode)
{
    switch (mode) {
    case LevelMode::none:
        setSelectedLevelProcessing(AudioLevelTarget::none());
        break;
    case LevelMode::dbfs:
        setSelectedLevelProcessing(AudioLevelTarget::dbFS(dbfsTarget_));
        break;
    case LevelMode::lufs:
        setSelectedLevelProcessing(AudioLevelTarget::integratedLUFS(lufsTarget_));
        break;
    }
}

void ContentView::onDBFSTargetChange(float target)
{
    setSelectedLevelProcessing(AudioLevelTarget::dbFS(target));
}

void ContentView::onLUFSPresetChange(const AudioLevelPreset& preset)
{
    const float loudness = preset.lufsValue();
    setLufsTarget(loudness);
    setSelectedLevelProcessing(AudioLevelTarget::integratedLUFS(loudness));
}

void ContentView::onLUFSTargetChange(float target)
{
    setSelectedLevelProcessing(AudioLevelTarget::integratedLUFS(target));
    // Exact comparison: the slider moves in whole LUFS, so a standard's
    // loudness is always hit exactly.
    for (const AudioLevelPreset& named : AudioLevelPreset::allCases()) {
        if (named.lufsValue() == target) {
            setSelectedLUFSPreset(named);
            return;
        }
    }
    setSelectedLUFSPreset(AudioLevelPreset::custom(target));
}

} // namespace Quorvane
