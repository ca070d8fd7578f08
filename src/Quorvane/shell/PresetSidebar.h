#pragma once

#include <QWidget>

class QListWidget;
class QToolButton;

namespace Quorvane
{

class PresetManagerModel;

// The preset manager's left column: the "Presets" title with the add, remove
// and factory-reset buttons, and the list of every stored preset. The list's
// selection is the model's selected identifier; a rebuild of the list keeps
// it by identifier and never writes it back.
class PresetSidebar : public QWidget
{
    Q_OBJECT

public:
    explicit PresetSidebar(PresetManagerModel& model, QWidget* parent = nullptr);

    QListWidget* list() const { return list_; }
    QToolButton* addButton() const { return addButton_; }
    QToolButton* removeButton() const { return removeButton_; }
    QToolButton* factoryResetButton() const { return factoryResetButton_; }

protected:
    void changeEvent(QEvent* event) override;

private:
    QToolButton* makeSymbolButton(const QString& symbol, const QString& help);
    void updateSymbols();
    void updateRowSymbols();
    void rebuildList();
    void showSelection();
    void selectionChosen();

    PresetManagerModel& model_;
    QListWidget* list_;
    QToolButton* addButton_ = nullptr;
    QToolButton* removeButton_ = nullptr;
    QToolButton* factoryResetButton_ = nullptr;
    bool showingModel_ = false; // set while the list is filled from the model
};

} // namespace Quorvane
