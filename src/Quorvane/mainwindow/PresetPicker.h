#pragma once

#include "Quorvane/mainwindow/MenuPicker.h"

namespace Quorvane
{

class ContentView;
class PresetMenuModel;

// The presets card's menu over PresetMenuModel: its rows follow the preset
// store, its choice follows the window's selected preset.
class PresetPicker : public MenuPicker
{
    Q_OBJECT

public:
    explicit PresetPicker(ContentView& view, QWidget* parent = nullptr);

    PresetMenuModel* menuModel() const { return menuModel_; }

private:
    void showRows();

    PresetMenuModel* menuModel_ = nullptr;
};

} // namespace Quorvane
