/*
 * Ties a MenuPicker to a PresetMenuModel that the picker owns. showRows turns the model's rows
 * into picker rows keyed by row index. The model's signals redraw the rows or move the choice, and
 * the picker's picked key goes straight to the model's pick.
 */
#include "Quorvane/mainwindow/PresetPicker.h"

#include "Quorvane/mainwindow/PresetMenuModel.h"

namespace Quorvane
{

PresetPicker::PresetPicker(ContentView& view, QWidget* parent)
    : MenuPicker(QStringLiteral("Presets"), parent)
    , menuModel_(new PresetMenuModel(view, this))
{
    setToolTip(
        QStringLiteral("Choose a conversion preset. Professional presets are optimized "
                       "for quality, while consumer presets balance quality and file size."));
    // Long rows are cut at the end; the whole text is each row's tool tip.
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setMinimumContentsLength(20);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setMinimumHeight(30);

    connect(menuModel_, &PresetMenuModel::rowsChanged, this, &PresetPicker::showRows);
    connect(menuModel_, &PresetMenuModel::chosenRowChanged, this, [this] {
        setChosenKey(
            menuModel_->chosenRow() < 0 ? std::nullopt : std::optional(menuModel_->chosenRow()));
    });
    connect(this, &MenuPicker::picked, menuModel_, &PresetMenuModel::pick);
    showRows();
}

void PresetPicker::showRows()
{
    QList<Row> rows;
    const auto& menuRows = menuModel_->rows();
    for (int i = 0; i < menuRows.size(); ++i) {
        const PresetMenuModel::Row& row = menuRows[i];
        const bool divider = row.kind == PresetMenuModel::Row::Kind::divider;
        const bool preset = row.kind == PresetMenuModel::Row::Kind::preset;
        // Each row's key is its model index, so a picked key is a valid argument to pick. Only
        // preset rows get their text as a tool tip; "Select a preset…" gets none.
        rows.append(divider ? Row::separator() : Row(row.text, i, preset ? row.text : QString()));
    }
    setRows(rows);
    // The choice is set after setRows, so its key refers to the new rows.
    const int chosen = menuModel_->chosenRow();
    setChosenKey(chosen < 0 ? std::nullopt : std::optional(chosen));
}

} // namespace Quorvane
