#pragma once

#include <QWidget>

class QFileDialog;
class QLabel;
class QPushButton;

namespace Quorvane
{

class ContentView;
class MiddleElidedLabel;

// The Options card's output-folder group: "Output Directory:", then a
// rounded row with the folder's path and "Change...". The row fades and the
// button is disabled while outputs go beside their sources.
class OutputDirectoryGroup : public QWidget
{
    Q_OBJECT

public:
    explicit OutputDirectoryGroup(ContentView& model, QWidget* parent = nullptr);

    QLabel* heading() const { return heading_; }
    MiddleElidedLabel* pathLabel() const { return path_; }
    QPushButton* changeButton() const { return change_; }
    QWidget* row() const { return row_; }
    // The open chooser, while one is open.
    QFileDialog* directoryDialog() const { return dialog_; }

    // Opens the folder chooser (window-modal, without a nested event loop);
    // the chosen folder goes to the model.
    void chooseOutputDirectory();

protected:
    void changeEvent(QEvent* event) override;

private:
    void refresh();
    // The accent on "Change...", lightened on a dark window to stay legible.
    void tintChangeButton();

    ContentView& model_;
    QLabel* heading_ = nullptr;
    QWidget* row_ = nullptr;
    MiddleElidedLabel* path_ = nullptr;
    QPushButton* change_ = nullptr;
    QFileDialog* dialog_ = nullptr;
};

} // namespace Quorvane
