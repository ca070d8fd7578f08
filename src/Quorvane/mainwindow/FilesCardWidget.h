#pragma once

#include <QPointer>
#include <QWidget>

class QFileDialog;
class QPushButton;
class QStackedLayout;

namespace Quorvane
{

class ContentView;
class FileListView;
class FilesEmptyStateView;
class SpokenNotice;

// The "Files" card: a violet header band with "Add" and "Clear", and the
// list band below it with the files in conversion order, or the empty state
// while there are none. Files dropped from a file manager anywhere on the
// list band (rows included) join the list. The card keeps no state of its
// own: it shows the model's selectedFiles and isDragOver.
class FilesCardWidget : public QWidget
{
    Q_OBJECT

public:
    // Height of the list area (the empty state or the scrolling list).
    static constexpr int listHeight = 420;
    static constexpr int cornerRadius = 16;

    // How long after files came their number is said, so that files coming
    // in a few steps are counted together.
    static constexpr int addedNoticeDelay = 150;

    explicit FilesCardWidget(ContentView& model, QWidget* parent = nullptr);

    // What a screen reader hears after `count` files joined the list.
    static QString filesAddedText(int count);

    // The "Add" button's action: an open dialog for several files, shown
    // window-modal; the confirmed files go to the model.
    void addFilesWithOpenPanel();

    // For tests and screenshots.
    QPushButton* addButton() const { return addButton_; }
    QPushButton* clearButton() const { return clearButton_; }
    QWidget* listBand() const { return listBand_; }
    FilesEmptyStateView* emptyState() const { return emptyState_; }
    FileListView* fileList() const { return fileList_; }
    QFileDialog* openPanel() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* makeHeaderBand();
    QWidget* makeListBand();
    void showFiles();
    void sayFilesAdded();

    ContentView& model_;
    QPushButton* addButton_ = nullptr;
    QPushButton* clearButton_ = nullptr;
    QWidget* listBand_ = nullptr;
    QStackedLayout* listArea_ = nullptr;
    FilesEmptyStateView* emptyState_ = nullptr;
    QWidget* listFrame_ = nullptr;
    FileListView* fileList_ = nullptr;
    SpokenNotice* addedNotice_ = nullptr;
    int addedSinceNotice_ = 0;
    QPointer<QFileDialog> openPanel_;
};

} // namespace Quorvane
