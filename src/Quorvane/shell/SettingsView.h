#pragma once

#include "Quorvane/shell/SettingsViewModel.h"

#include <QWidget>

class QFileDialog;
class QPushButton;

namespace Quorvane
{

class SegmentedControl;
class SettingsFolderLabel;

// The content of a settings window: the theme picker, the default output
// folder with its chooser, and what the file manager offers. Reads and
// writes everything through its SettingsViewModel.
class SettingsView : public QWidget
{
    Q_OBJECT

public:
    explicit SettingsView(QWidget* parent = nullptr);

    SettingsViewModel& model() { return model_; }

    // Opens the folder chooser window-modally at the shown folder; a
    // confirmed folder becomes the default output folder.
    void chooseDefaultOutputDirectory();
    // The open folder chooser, or null. For tests.
    QFileDialog* folderChooser() const { return folderChooser_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* makeAppearanceBox();
    QWidget* makeOutputDirectoryBox();
    QWidget* makeFileManagerBox();
    void showStoredAppearance();

    SettingsViewModel model_;
    SegmentedControl* themePicker_ = nullptr;
    SettingsFolderLabel* pathLabel_ = nullptr;
    QPushButton* chooseButton_ = nullptr;
    QFileDialog* folderChooser_ = nullptr;
};

} // namespace Quorvane
