#pragma once

#include "Quorvane/shell/HelpViewModel.h"

#include <QWidget>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTextEdit;

namespace Quorvane
{

class SpokenNotice;

// The content of a help window: the searchable list of sections on the left,
// the selected section's text on the right, and "Done", which closes the
// window. The texts are shown verbatim and can be selected and copied.
class HelpView : public QWidget
{
    Q_OBJECT

public:
    explicit HelpView(QWidget* parent = nullptr);

    HelpViewModel& model() { return model_; }

    // Closes the window that holds this view ("Done"; Escape closes it too,
    // once it has cleared the search field).
    void dismissHelp();

    // The accessible description of the list and the search field while no
    // title matches the search.
    static QString noMatchingTopicsText();

protected:
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void rebuildSidebar();
    void showSelectedSectionInSidebar();
    void rebuildDetail();

    HelpViewModel model_;
    QLineEdit* searchField_ = nullptr;
    QListWidget* sectionList_ = nullptr;
    QLabel* detailTitle_ = nullptr;
    QPushButton* doneButton_ = nullptr;
    QTextEdit* detailText_ = nullptr;
    SpokenNotice* noMatchesNotice_ = nullptr;
};

} // namespace Quorvane
