/*
 * Builds the main window's content as a vertical stack of header banner, scrolling two-column card
 * area and bottom bar, each made by its own make method in the constructor. The card places are
 * CardSurface members; the build functions from MainWindowCards.h fill their content layouts with
 * widgets bound to the model. A fieldChanged connection keeps exactly one of the video and audio
 * settings places visible, following the model's isVideoOutput. Show and hide events pass the
 * first non-spontaneous appearance and the matching disappearance on to the model, paired through
 * shown_.
 */
#include "Quorvane/mainwindow/MainWindowView.h"

#include "Quorvane/controls/FocusFollowingScroll.h"
#include "Quorvane/controls/TextStyles.h"
#include "Quorvane/mainwindow/CardSurface.h"
#include "Quorvane/mainwindow/ContentView.h"
#include "Quorvane/mainwindow/FileListView.h"
#include "Quorvane/mainwindow/FilesCardWidget.h"
#include "Quorvane/mainwindow/MainWindowCards.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QScrollArea>
#include <QShowEvent>
#include <QVBoxLayout>

namespace Quorvane
{

namespace
{

// The bottom bar: control background, with a shadow falling upwards onto
// the scroll area.
class BottomBar : public QWidget
{
public:
    // Height in pixels of the gradient strip at the top of the bar; makeBottomBar adds it to the
    // row's top margin, so the controls start below the shadow.
    static constexpr int shadowHeight = 4;

    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        // Vertical gradient from y 0 to shadowHeight, transparent at the top edge and darkening
        // toward the bar, so the shadow seems to fall upward onto the scroll area.
        QLinearGradient shade(0, 0, 0, shadowHeight);
        shade.setColorAt(0, QColor(0, 0, 0, 0));
        shade.setColorAt(1, QColor(0, 0, 0, 26)); // black at 10 %
        painter.fillRect(QRect(0, 0, width(), shadowHeight), shade);
        // The rest of the bar is filled solid; with shadowHeight 4 and a bar 60 high, rows 4 to 59
        // get the surface colour.
        painter.fillRect(
            rect().adjusted(0, shadowHeight, 0, 0), TextStyles::surfaceColor(palette()));
    }
};

// The banner background, taken from the accent colour of TextStyles.
QColor bannerColor()
{
    return TextStyles::accentColor();
}

} // namespace

MainWindowView::MainWindowView(ContentView& model, QWidget* parent)
    : QWidget(parent)
    , model_(model)
{
    // Zero margins and spacing let banner, scroll area and bar meet edge to edge; only the scroll
    // area has stretch 1, so extra height goes to it and banner and bar keep their size hints.
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(makeHeaderBanner());
    outer->addWidget(makeColumns(), 1);
    outer->addWidget(makeBottomBar());

    // Only a change of the selected output format can switch between the video and audio cards;
    // other fields are ignored here.
    connect(&model_, &ContentView::fieldChanged, this, [this](ContentView::Field field) {
        if (field == ContentView::Field::selectedOutputFormat)
            showSettingsCardForFormat();
    });
    // Sets the starting visibility, since fieldChanged reports only later changes; it runs after
    // makeColumns, so both settings places already exist.
    showSettingsCardForFormat();
}

QWidget* MainWindowView::makeHeaderBanner()
{
    auto* banner = new QWidget;
    banner->setObjectName(QStringLiteral("headerBanner"));
    // With autoFillBackground the Window role of this palette paints the whole banner in the
    // accent colour.
    banner->setAutoFillBackground(true);
    QPalette palette = banner->palette();
    palette.setColor(QPalette::Window, bannerColor());
    banner->setPalette(palette);

    auto* stack = new QVBoxLayout(banner);
    stack->setContentsMargins(0, 16, 0, 16);
    stack->setSpacing(4);

    auto* title = new QLabel(QStringLiteral("Quorvane"));
    QFont titleFont = TextStyles::title();
    titleFont.setBold(true);
    title->setFont(titleFont);
    auto* subtitle = new QLabel(QStringLiteral("Video & Audio Conversion"));
    subtitle->setFont(TextStyles::headline());
    // Plain text keeps the labels from reading markup, and selectable text lets the title be
    // copied.
    for (QLabel* label : { title, subtitle }) {
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(Qt::AlignHCenter);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        stack->addWidget(label);
    }
    // QPalette is a value, so setting the title's palette copies it; the same copy then gets alpha
    // 230 of 255 for the subtitle, a slightly dimmer white.
    QPalette white = title->palette();
    white.setColor(QPalette::WindowText, Qt::white);
    title->setPalette(white);
    white.setColor(QPalette::WindowText, QColor(255, 255, 255, 230));
    subtitle->setPalette(white);
    return banner;
}

QWidget* MainWindowView::makeColumns()
{
    scrollArea_ = new QScrollArea;
    scrollArea_->setObjectName(QStringLiteral("settingsScrollArea"));
    // A resizable widget stretches the columns widget to the viewport, while its minimum width
    // still brings the horizontal bar when the window is narrower.
    scrollArea_->setWidgetResizable(true);
    scrollArea_->setFrameShape(QFrame::NoFrame);
    scrollArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scrollArea_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scrollArea_->setBackgroundRole(QPalette::Window);
    // The focused control scrolls into view, however focus got there; the
    // area itself would be a focus stop with nothing to show or say.
    scrollArea_->setFocusPolicy(Qt::NoFocus);
    scrollFocusIntoView(scrollArea_);

    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("settingsColumns"));
    content->setBackgroundRole(QPalette::Window);
    auto* columns = new QHBoxLayout(content);
    columns->setContentsMargins(12, 0, 12, 12);
    columns->setSpacing(columnSpacing);
    columns->setAlignment(Qt::AlignTop | Qt::AlignLeft);

    // Left column: files card, at least 20 of space, options card.
    auto* left = new QWidget;
    // Fixed widths keep both columns steady when the window is resized; spare width goes to the
    // stretch after the right column.
    left->setFixedWidth(leftColumnWidth);
    auto* leftStack = new QVBoxLayout(left);
    leftStack->setContentsMargins(0, 0, 0, 0);
    leftStack->setSpacing(12);
    // 16 pixels above the first card here and in the right column, so both columns start at the
    // same height.
    leftStack->addSpacing(16);
    // The files place gets no inset or spacing, is not filled, since the files card draws its own
    // background, and has a smaller shadow.
    CardSurface::Look filesLook;
    filesLook.inset = 0;
    filesLook.spacing = 0;
    filesLook.filled = false;
    filesLook.shadowBlur = 4;
    filesLook.shadowOffsetY = 2;
    filesPlace_ = new CardSurface(filesLook);
    filesPlace_->setObjectName(QStringLiteral("filesCard"));
    buildFilesCard(model_, filesPlace_->contentLayout());
    leftStack->addWidget(filesPlace_);
    leftStack->addSpacing(20);
    CardSurface::Look optionsLook;
    optionsLook.inset = 16;
    optionsPlace_ = new CardSurface(optionsLook);
    optionsPlace_->setObjectName(QStringLiteral("optionsCard"));
    buildOptionsCard(model_, optionsPlace_->contentLayout());
    leftStack->addWidget(optionsPlace_);
    // The trailing stretch keeps the cards packed at the top when the column is taller than its
    // content.
    leftStack->addStretch(1);

    // Right column: presets, output format, video or audio settings, metadata.
    auto* right = new QWidget;
    right->setFixedWidth(rightColumnWidth);
    auto* rightStack = new QVBoxLayout(right);
    rightStack->setContentsMargins(0, 0, 0, 0);
    rightStack->setSpacing(12);
    rightStack->addSpacing(16);
    // Creates a place with the default look, names it and appends it to the right column, so the
    // order of the calls below is the cards' order from top to bottom.
    auto addCard = [rightStack](const char* name) {
        auto* place = new CardSurface;
        place->setObjectName(QString::fromLatin1(name));
        rightStack->addWidget(place);
        return place;
    };
    presetsPlace_ = addCard("presetsCard");
    buildPresetsCard(model_, presetsPlace_->contentLayout());
    outputFormatPlace_ = addCard("outputFormatCard");
    buildOutputFormatCard(model_, outputFormatPlace_->contentLayout());
    // Both settings places are built and stay in the layout; showSettingsCardForFormat hides one
    // of them.
    videoSettingsPlace_ = addCard("videoSettingsCard");
    buildVideoSettingsCard(model_, videoSettingsPlace_->contentLayout());
    audioSettingsPlace_ = addCard("audioSettingsCard");
    buildAudioSettingsCard(model_, audioSettingsPlace_->contentLayout());
    // No inset or spacing, corner radius 8 and no shadow: the editor panel sets its own margins.
    CardSurface::Look editorLook;
    editorLook.inset = 0;
    editorLook.spacing = 0;
    editorLook.cornerRadius = 8;
    editorLook.shadowOpacity = 0;
    metadataEditorPlace_ = new CardSurface(editorLook);
    metadataEditorPlace_->setObjectName(QStringLiteral("metadataEditorCard"));
    buildMetadataEditorCard(model_, metadataEditorPlace_->contentLayout());
    rightStack->addWidget(metadataEditorPlace_);
    rightStack->addStretch(1);

    // AlignTop on each column keeps the row from stretching it to the full height.
    columns->addWidget(left, 0, Qt::AlignTop);
    columns->addWidget(right, 0, Qt::AlignTop);
    columns->addStretch(1);
    // Both columns, the gap and the 12 pixel side margins: 520 + 12 + 480 + 24 = 1036, below which
    // the horizontal scroll bar appears.
    content->setMinimumWidth(leftColumnWidth + columnSpacing + rightColumnWidth + 24);

    // Set last, once the columns are complete; the scroll area takes ownership of the content
    // widget.
    scrollArea_->setWidget(content);
    return scrollArea_;
}

QWidget* MainWindowView::makeBottomBar()
{
    bottomBar_ = new BottomBar;
    bottomBar_->setObjectName(QStringLiteral("bottomBar"));
    auto* row = new QHBoxLayout(bottomBar_);
    // The top margin is 16 plus the 4 pixel shadow, so the controls sit 16 pixels below the strip.
    row->setContentsMargins(24, 16 + BottomBar::shadowHeight, 24, 16);
    row->setSpacing(20);
    // A callback rather than a pointer, so the list is looked up each time it is asked for; the
    // bar is a child of this view, which keeps the captured this alive for it.
    buildBottomBarContent(model_, row, [this] { return filesList(); });
    return bottomBar_;
}

QWidget* MainWindowView::filesList() const
{
    // findChild searches the place's descendants for the first FilesCardWidget; without one the
    // result is null, and callers get null too.
    const auto* card = filesPlace_->findChild<FilesCardWidget*>();
    return card ? card->fileList() : nullptr;
}

void MainWindowView::showSettingsCardForFormat()
{
    // The model's isVideoOutput alone decides the pair, so exactly one of the two places shows.
    const bool video = model_.isVideoOutput();
    videoSettingsPlace_->setVisible(video);
    audioSettingsPlace_->setVisible(!video);
}

QList<CardSurface*> MainWindowView::visibleRightColumnPlaces() const
{
    QList<CardSurface*> places;
    for (CardSurface* place : { presetsPlace_, outputFormatPlace_, videoSettingsPlace_,
             audioSettingsPlace_, metadataEditorPlace_ }) {
        // isHidden reports only an explicit hide, so places count as shown even before the window
        // itself is on screen.
        if (!place->isHidden())
            places.append(place);
    }
    return places;
}

void MainWindowView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Restoring from a minimised window is no new appearance.
    if (event->spontaneous() || shown_)
        return;
    // Set before calling the model, so hideEvent reports a disappearance only after a reported
    // appearance, and a second show without a hide repeats nothing.
    shown_ = true;
    model_.restoreOutputDirectoryFromPath();
    model_.contentViewOnAppear();
}

void MainWindowView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // Spontaneous hides come from the window system and leave shown_ set, so a minimised window
    // that comes back is no new appearance.
    if (event->spontaneous() || !shown_)
        return;
    shown_ = false;
    model_.contentViewOnDisappear();
}

} // namespace Quorvane
