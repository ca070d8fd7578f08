#include "Quorvane/mainwindow/SettingsChangeHandlers.h"

namespace Quorvane
{

using Field = ContentView::Field;
using LevelMode = ContentView::LevelMode;
using LevelPanelPlace = ContentView::LevelPanelPlace;

SettingsChangeHandlers::SettingsChangeHandlers(ContentView& view)
    : QObject(&view)
    , view_(view)
    , seen_(capture())
{
    connect(&view_, &ContentView::fieldChanged, this, &SettingsChangeHandlers::onFieldChanged);
}

SettingsChangeHandlers::Watched SettingsChangeHandlers::capture() const
{
    return Watched { view_.selectedOutputFormat(), view_.levelPanelPlace(), view_.levelMode(),
        view_.dbfsTarget(), view_.lufsTarget(), view_.selectedLUFSPreset() };
}

void SettingsChangeHandlers::endBatch()
{
    if (--batchDepth_ == 0)
        settle();
}

void SettingsChangeHandlers::onFieldChanged(Field field)
{
    switch (field) {
    case Field::selectedOutputFormat:
    case Field::audioHandlingMode:
    case Field::levelMode:
    case Field::dbfsTarget:
    case Field::lufsTarget:
    case Field::selectedLUFSPreset:
        if (batchDepth_ == 0 && !settling_)
            settle();
        break;
    default:
        break;
    }
}

void SettingsChangeHandlers::settle()
{
    settling_ = true;
    bool settled = false;
    for (int round = 0; round < maxRounds && !settled; ++round) {
        const Watched now = capture();
        settled = now == seen_;
        if (settled)
            break;
        const Watched before = seen_;
        seen_ = now;

        if (before.outputFormat != now.outputFormat)
            view_.onOutputFormatChange(now.outputFormat);

        // A panel that just came on screen (or moved to the other card)
        // starts from the values it finds; its handlers see no change.
        if (now.panelPlace == LevelPanelPlace::none || before.panelPlace != now.panelPlace)
            continue;
        if (before.levelMode != now.levelMode)
            view_.onLevelModeChange(now.levelMode);
        const bool dbfsShown
            = before.levelMode == LevelMode::dbfs && now.levelMode == LevelMode::dbfs;
        if (dbfsShown && before.dbfsTarget != now.dbfsTarget)
            view_.onDBFSTargetChange(now.dbfsTarget);
        const bool lufsShown
            = before.levelMode == LevelMode::lufs && now.levelMode == LevelMode::lufs;
        if (lufsShown && before.lufsPreset != now.lufsPreset)
            view_.onLUFSPresetChange(now.lufsPreset);
        if (lufsShown && before.lufsTarget != now.lufsTarget)
            view_.onLUFSTargetChange(now.lufsTarget);
    }
    if (!settled)
        reconcileLevelFields();
    // Whatever a cut-off round left is taken as seen, so a later change is
    // compared with the current values.
    seen_ = capture();
    settling_ = false;
}

// A loudness preset that contradicts its target makes the preset and target
// rules rewrite each other without end. The target wins: the preset follows
// it and the converter gets what the panel shows.
void SettingsChangeHandlers::reconcileLevelFields()
{
    if (!view_.isLevelPanelShown())
        return;
    view_.onLevelModeChange(view_.levelMode());
    if (view_.isLufsGroupShown())
        view_.onLUFSTargetChange(view_.lufsTarget());
}

} // namespace Quorvane
