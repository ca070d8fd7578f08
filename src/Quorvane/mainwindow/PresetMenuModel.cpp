/*
 * Keeps the preset menu's rows in step with ContentView. rebuildRows reads the video and audio
 * presets into rows_, chosenRow finds the selected preset among them, and pick sends the user's
 * row back through choosePreset. A store change rebuilds the rows and emits both signals; a
 * selection change emits only the choice.
 */
#include "Quorvane/mainwindow/PresetMenuModel.h"

#include "Quorvane/mainwindow/ContentView.h"

namespace Quorvane
{

PresetMenuModel::PresetMenuModel(ContentView& view, QObject* parent)
    : QObject(parent)
    , view_(view)
{
    rebuildRows();
    connect(&view_.presetStore(), &PresetStore::allPresetsChanged, this, [this] {
        rebuildRows();
        emit rowsChanged();
        // A rebuild can move the selected preset to another index, so the choice is announced as
        // well.
        emit chosenRowChanged();
    });
    connect(&view_, &ContentView::fieldChanged, this, [this](ContentView::Field field) {
        if (field == ContentView::Field::selectedAnyPreset)
            emit chosenRowChanged();
    });
}

QString PresetMenuModel::presetRowLabel(const AnyPreset& preset)
{
    return preset.name() + QStringLiteral(" — ") + preset.presetSummary();
}

void PresetMenuModel::rebuildRows()
{
    const QList<AnyPreset> video = view_.videoPresets();
    const QList<AnyPreset> audio = view_.audioPresets();
    rows_.clear();
    rows_.append(Row { Row::Kind::noPreset, std::nullopt, QStringLiteral("Select a preset…") });
    for (const AnyPreset& preset : video)
        rows_.append(Row { Row::Kind::preset, preset, presetRowLabel(preset) });
    if (!video.isEmpty() && !audio.isEmpty())
        rows_.append(Row { Row::Kind::divider, std::nullopt, {} });
    for (const AnyPreset& preset : audio)
        rows_.append(Row { Row::Kind::preset, preset, presetRowLabel(preset) });
}

int PresetMenuModel::chosenRow() const
{
    const std::optional<AnyPreset>& selected = view_.selectedAnyPreset();
    for (int i = 0; i < rows_.size(); ++i) {
        // The noPreset row holds an empty preset, so it matches when nothing is selected. Dividers
        // also hold none and are skipped so they are never chosen.
        if (rows_[i].kind != Row::Kind::divider && rows_[i].preset == selected)
            return i;
    }
    return -1;
}

void PresetMenuModel::pick(int row)
{
    // Out-of-range rows and the divider are ignored. The noPreset row hands an empty preset to
    // choosePreset.
    if (row < 0 || row >= rows_.size() || rows_[row].kind == Row::Kind::divider)
        return;
    view_.choosePreset(rows_[row].preset);
}

} // namespace Quorvane
