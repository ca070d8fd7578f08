#pragma once

#include <QWidget>

class QCheckBox;
class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QToolButton;

namespace Quorvane
{

class ContentView;

// The collapsible metadata editor at the foot of the right column: a header
// with the chevron, "Metadata Editor" and the selection's count and format,
// and, while expanded, the creation-date choices and eight text fields.
// Every control edits its field of the model directly.
class MetadataEditorPanel : public QWidget
{
    Q_OBJECT

public:
    explicit MetadataEditorPanel(ContentView& model, QWidget* parent = nullptr);

    QToolButton* headerButton() const { return headerButton_; }
    QWidget* body() const { return body_; }
    QLabel* countLabel() const { return countLabel_; }
    QLabel* formatLabel() const { return formatLabel_; }
    QCheckBox* keepOriginalDate() const { return keepOriginalDate_; }
    QCheckBox* useCustomDate() const { return useCustomDate_; }
    QWidget* customDateRow() const { return customDateRow_; }
    QDateTimeEdit* customDate() const { return customDate_; }
    QCheckBox* writeDateToFilename() const { return writeDateToFilename_; }
    // The eight text fields in their order (Title … Comments).
    const QList<QLineEdit*>& textFields() const { return textFields_; }

private:
    QWidget* makeHeader();
    QWidget* makeBody();
    void refresh();

    ContentView& model_;
    QToolButton* headerButton_ = nullptr;
    QLabel* countLabel_ = nullptr;
    QLabel* formatLabel_ = nullptr;
    QWidget* selectionInfo_ = nullptr;
    QWidget* body_ = nullptr;
    QCheckBox* keepOriginalDate_ = nullptr;
    QCheckBox* useCustomDate_ = nullptr;
    QWidget* customDateRow_ = nullptr;
    QDateTimeEdit* customDate_ = nullptr;
    QCheckBox* writeDateToFilename_ = nullptr;
    QList<QLineEdit*> textFields_;
};

} // namespace Quorvane
