#pragma once

#include "Quorvane/shell/ConfirmationHook.h"
#include "Quorvane/shell/PresetManagerModel.h"

#include <QWidget>

class QLabel;
class QPushButton;

namespace Quorvane
{

class PresetEditorForm;
class PresetSidebar;
class PresetStore;

// The content of the preset manager window: the preset list on the left and
// the editor of the selected preset (or a placeholder) on the right, over the
// process-wide preset store. Each time it is shown it selects the first
// preset when nothing is selected.
class PresetManagerView : public QWidget
{
    Q_OBJECT

public:
    // Which level processing the editor edits.
    using LevelMode = PresetManagerModel::LevelMode;

    // `confirm` asks before the factory reset; without one the view asks
    // through a window-modal message box of its own.
    PresetManagerView(PresetStore& store, ConfirmationHook confirm = {}, QWidget* parent = nullptr);

    PresetManagerModel& model() const { return *model_; }
    PresetSidebar* sidebar() const { return sidebar_; }
    PresetEditorForm* editorForm() const { return form_; }

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QWidget* makeEditorHeader();
    void showEditorOrPlaceholder();
    void updateDeleteColour();

    PresetManagerModel* model_;
    PresetSidebar* sidebar_;
    QWidget* editorContent_;
    PresetEditorForm* form_;
    QWidget* placeholder_;
    QPushButton* deleteButton_ = nullptr;
};

} // namespace Quorvane
