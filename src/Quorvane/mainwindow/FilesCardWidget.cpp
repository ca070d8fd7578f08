#include "Quorvane/mainwindow/FilesCardWidget.h"

#include "Quorvane/controls/FocusIndicator.h"
#include "Quorvane/controls/SpokenNotice.h"
#include "Quorvane/controls/TextStyles.h"
#include "Quorvane/mainwindow/ContentView.h"
#include "Quorvane/mainwindow/FileListView.h"
#include "Quorvane/mainwindow/FilesEmptyStateView.h"

#include <QDragEnterEvent>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

namespace Quorvane
{

namespace
{

constexpr int bandInset = 16;
constexpr qreal listCornerRadius = 8;

// Files are only ever copied in: a file manager that saw a move accepted
// would delete the user's original.
bool acceptAsCopy(QDropEvent* event)
{
    for (Qt::DropAction action : { Qt::CopyAction, Qt::LinkAction }) {
        if (event->possibleActions() & action) {
            event->setDropAction(action);
            event->accept();
            return true;
        }
    }
    event->ignore();
    return false;
}

// The list band takes files dragged from a file manager (text/uri-list);
// drags that carry no file URLs are not its to take.
class FileDropBand : public QWidget
{
public:
    explicit FileDropBand(ContentView& model)
        : model_(model)
    {
        setAcceptDrops(true);
    }

protected:
    void dragEnterEvent(QDragEnterEvent* event) override
    {
        if (!event->mimeData()->hasUrls()) {
            event->ignore();
            return;
        }
        if (acceptAsCopy(event))
            model_.setIsDragOver(true);
    }
    void dragMoveEvent(QDragMoveEvent* event) override
    {
        if (!event->mimeData()->hasUrls()) {
            event->ignore();
            return;
        }
        acceptAsCopy(event);
    }
    void dragLeaveEvent(QDragLeaveEvent* event) override
    {
        model_.setIsDragOver(false);
        event->accept();
    }
    void dropEvent(QDropEvent* event) override
    {
        model_.setIsDragOver(false);
        QStringList urls;
        for (const QUrl& url : event->mimeData()->urls())
            urls.append(url.toString(QUrl::FullyEncoded));
        if (model_.handleFileDrop(urls))
            acceptAsCopy(event);
    }

private:
    ContentView& model_;
};

// The scrolling list on the text background, clipped to rounded corners.
class RoundedListFrame : public QWidget
{
public:
    explicit RoundedListFrame(QAbstractScrollArea* scrollArea)
        : scrollArea_(scrollArea)
    {
        auto* stack = new QVBoxLayout(this);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->addWidget(scrollArea);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath area;
        area.addRoundedRect(QRectF(rect()), listCornerRadius, listCornerRadius);
        painter.fillPath(area, palette().color(QPalette::Base));
    }
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        // Rows and scroll bar stay inside the rounded corners.
        QPainterPath area;
        area.addRoundedRect(QRectF(rect()), listCornerRadius, listCornerRadius);
        scrollArea_->setMask(QRegion(area.toFillPolygon().toPolygon()));
    }

private:
    QAbstractScrollArea* scrollArea_;
};

void paintWhite(QWidget* widget, qreal opacity = 1)
{
    QPalette palette = widget->palette();
    QColor white(Qt::white);
    white.setAlphaF(opacity);
    palette.setColor(QPalette::WindowText, white);
    widget->setPalette(palette);
}

// "Add" and "Clear": white buttons with violet titles.
QPushButton* makeHeaderButton(const QString& title)
{
    auto* button = new QPushButton(title);
    button->setAccessibleName(title);
    // A ring at the edge would meet the band's own accent.
    button->setProperty(focusRingInsideProperty, true);
    QPalette palette = button->palette();
    const QColor violet = TextStyles::accentColor();
    QColor faded = violet;
    faded.setAlphaF(0.4);
    QColor fadedWhite(Qt::white);
    fadedWhite.setAlphaF(0.7);
    for (QPalette::ColorGroup group : { QPalette::Active, QPalette::Inactive }) {
        palette.setColor(group, QPalette::Button, Qt::white);
        palette.setColor(group, QPalette::ButtonText, violet);
    }
    palette.setColor(QPalette::Disabled, QPalette::Button, fadedWhite);
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, faded);
    button->setPalette(palette);
    return button;
}

} // namespace

FilesCardWidget::FilesCardWidget(ContentView& model, QWidget* parent)
    : QWidget(parent)
    , model_(model)
{
    setObjectName(QStringLiteral("filesCardContent"));
    // Fills the place's width, which aligns its content to the top left.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* bands = new QVBoxLayout(this);
    bands->setContentsMargins(0, 0, 0, 0);
    bands->setSpacing(0);
    bands->addWidget(makeHeaderBand());
    bands->addWidget(makeListBand());

    connect(&model_, &ContentView::fieldChanged, this, [this](ContentView::Field field) {
        if (field == ContentView::Field::selectedFiles)
            showFiles();
        else if (field == ContentView::Field::isDragOver)
            emptyState_->setHighlighted(model_.isDragOver());
    });
    showFiles();
    emptyState_->setHighlighted(model_.isDragOver());
}

QWidget* FilesCardWidget::makeHeaderBand()
{
    auto* band = new QWidget;
    band->setObjectName(QStringLiteral("filesHeaderBand"));
    auto* row = new QHBoxLayout(band);
    row->setContentsMargins(bandInset, bandInset, bandInset, bandInset);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    auto* title = new QLabel(QStringLiteral("Files"));
    title->setFont(TextStyles::headline());
    paintWhite(title);
    auto* help = new QLabel(QStringLiteral("Drag files here or click Add to browse"));
    help->setFont(TextStyles::caption());
    paintWhite(help, 0.9);
    for (QLabel* label : { title, help }) {
        label->setTextFormat(Qt::PlainText);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        texts->addWidget(label);
    }
    row->addLayout(texts);
    row->addStretch(1);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    addButton_ = makeHeaderButton(QStringLiteral("Add"));
    clearButton_ = makeHeaderButton(QStringLiteral("Clear"));
    connect(addButton_, &QPushButton::clicked, this, &FilesCardWidget::addFilesWithOpenPanel);
    connect(clearButton_, &QPushButton::clicked, this, [this] { model_.clearFiles(); });
    buttons->addWidget(addButton_);
    buttons->addWidget(clearButton_);
    row->addLayout(buttons);
    return band;
}

QWidget* FilesCardWidget::makeListBand()
{
    listBand_ = new FileDropBand(model_);
    listBand_->setObjectName(QStringLiteral("filesListBand"));
    auto* stack = new QVBoxLayout(listBand_);
    stack->setContentsMargins(bandInset, bandInset, bandInset, bandInset);
    stack->setSpacing(0);

    auto* area = new QWidget;
    area->setFixedHeight(listHeight);
    listArea_ = new QStackedLayout(area);
    emptyState_ = new FilesEmptyStateView;
    listArea_->addWidget(emptyState_);

    // The rows stand on the list's own rounded background.
    fileList_ = new FileListView(model_);
    listFrame_ = new RoundedListFrame(fileList_);
    listArea_->addWidget(listFrame_);

    stack->addWidget(area);

    // How many files came is said once they have all come: a hand-off or a
    // drop adds its files in one or a few steps, heard as one notice.
    addedNotice_ = new SpokenNotice(listBand_);
    addedNotice_->setObjectName(QStringLiteral("filesAddedNotice"));
    connect(fileList_->model(), &QAbstractItemModel::rowsInserted, this,
        [this](const QModelIndex&, int first, int last) {
            if (addedSinceNotice_ == 0)
                QTimer::singleShot(addedNoticeDelay, this, [this] { sayFilesAdded(); });
            addedSinceNotice_ += last - first + 1;
        });
    return listBand_;
}

// The list view follows the model's list itself; the card only switches
// between the empty state and the list.
void FilesCardWidget::showFiles()
{
    const bool empty = model_.selectedFiles().isEmpty();
    // The list goes with its last row; hidden with the focus, it would hand
    // the focus on to a nameless part of the card. Add takes it instead.
    if (empty && fileList_->hasFocus())
        addButton_->setFocus(Qt::OtherFocusReason);
    listArea_->setCurrentWidget(empty ? static_cast<QWidget*>(emptyState_) : listFrame_);
    clearButton_->setEnabled(!empty);
}

QString FilesCardWidget::filesAddedText(int count)
{
    return count == 1 ? QStringLiteral("1 file added")
                      : QLocale().toString(count) + QStringLiteral(" files added");
}

void FilesCardWidget::sayFilesAdded()
{
    const int count = std::exchange(addedSinceNotice_, 0);
    if (count > 0 && isVisible())
        addedNotice_->say(filesAddedText(count));
}

void FilesCardWidget::addFilesWithOpenPanel()
{
    if (openPanel_)
        return;
    auto* panel = new QFileDialog(window());
    panel->setAttribute(Qt::WA_DeleteOnClose);
    panel->setFileMode(QFileDialog::ExistingFiles);
    panel->setAcceptMode(QFileDialog::AcceptOpen);
    panel->setNameFilters(ContentView::openPanelNameFilters());
    connect(panel, &QFileDialog::filesSelected, this,
        [this](const QStringList& paths) { model_.addFilesChosenInOpenPanel(paths); });
    openPanel_ = panel;
    panel->open();
}

QFileDialog* FilesCardWidget::openPanel() const
{
    return openPanel_;
}

void FilesCardWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath card;
    card.addRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
    painter.fillPath(card, TextStyles::accentColor());
}

} // namespace Quorvane
