/*
 * Builds the settings window's content: a header, three titled sections separated by lines inside
 * a scroll area, and a folder row whose middle-elided label shows long paths. Every value shown
 * comes from the SettingsViewModel member. The theme picker writes the appearance through it and
 * redraws from its appearanceModeChanged signal, the folder row follows
 * defaultOutputDirectoryChanged, and showing the view calls viewShown so the stored values are
 * read again. The folder chooser is a window-modal dialog kept in folderChooser_ while it is open,
 * so at most one exists at a time.
 */
#include "Quorvane/shell/SettingsView.h"

#include "Quorvane/controls/FocusFollowingScroll.h"
#include "Quorvane/controls/SegmentedControl.h"
#include "Quorvane/shell/AppearanceMode.h"
#include "Quorvane/symbols/Symbols.h"

#include <QFileDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace Quorvane
{

// One line of text cut in the middle when it does not fit, as long paths are.
class SettingsFolderLabel : public QWidget
{
public:
    using QWidget::QWidget;

    // Also sets the accessible name and tooltip, so the full path stays reachable when the painted
    // text is cut; updateGeometry lets the layout pick up the new size hint.
    void setText(const QString& text)
    {
        text_ = text;
        setAccessibleName(text);
        setToolTip(text);
        updateGeometry();
        update();
    }
    QString text() const { return text_; }

    QSize sizeHint() const override
    {
        // The hint asks for the whole text's width, so the label is only elided when the layout
        // gives it less.
        return { fontMetrics().horizontalAdvance(text_), fontMetrics().height() };
    }
    // A 40-pixel floor lets a long path shrink a long way; the paint event then cuts it to fit.
    QSize minimumSizeHint() const override { return { 40, fontMetrics().height() }; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setPen(palette().color(foregroundRole()));
        // ElideMiddle keeps both ends of a path and replaces characters in the centre with an
        // ellipsis.
        painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter,
            fontMetrics().elidedText(text_, Qt::ElideMiddle, width()));
    }

private:
    QString text_;
};

namespace
{

const QColor headerIconColor(107, 64, 191);

// Scales from the base point size, so the text styles follow the widget's font; for example, a 10
// pt base with captionScale gives 7.7 pt.
QFont scaledFont(const QFont& base, qreal factor, QFont::Weight weight = QFont::Normal)
{
    QFont font = base;
    font.setPointSizeF(base.pointSizeF() * factor);
    font.setWeight(weight);
    return font;
}

// Relative text styles of the window.
constexpr qreal title2Scale = 1.3;
constexpr qreal captionScale = 0.77;

// A surface with rounded corners in a palette colour: the sections' boxes
// (control background) and the path row (text background).
class RoundedSurface : public QWidget
{
public:
    RoundedSurface(qreal radius, QWidget* parent = nullptr)
        : QWidget(parent)
        , radius_(radius)
    {
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), radius_, radius_);
        // Antialiasing smooths the rounded corners; the fill uses the palette's Base colour.
        painter.fillPath(path, palette().color(QPalette::Base));
    }

private:
    qreal radius_;
};

QLabel* bodyLabel(const QString& text)
{
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

QLabel* captionLabel(const QString& text, const QFont& base)
{
    QLabel* label = bodyLabel(text);
    label->setFont(scaledFont(base, captionScale));
    // The placeholder colour dims the caption against the body text.
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

QFrame* divider()
{
    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

// A section: its title in the headline style above its box.
QWidget* section(const QString& title, QWidget* box, const QFont& base)
{
    auto* widget = new QWidget;
    auto* layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);
    QLabel* heading = bodyLabel(title);
    heading->setFont(scaledFont(base, 1.0, QFont::Bold));
    layout->addWidget(heading);
    layout->addWidget(box);
    return widget;
}

// Returns the box and hands its inner layout out through `contents`, so callers can add rows to
// the box without looking the layout up.
QWidget* sectionBox(QVBoxLayout*& contents)
{
    auto* box = new RoundedSurface(8);
    contents = new QVBoxLayout(box);
    contents->setContentsMargins(16, 16, 16, 16);
    contents->setSpacing(12);
    return box;
}

} // namespace

SettingsView::SettingsView(QWidget* parent)
    : QWidget(parent)
{
    setBackgroundRole(QPalette::Window);
    setAutoFillBackground(true);

    auto* content = new QWidget;
    auto* stack = new QVBoxLayout(content);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(20);

    // Header: the gear and "Settings" in the title-2 style, 10 pt more below.
    auto* header = new QHBoxLayout;
    // The gear icon is as tall as one line of the header font, so icon and title stay in
    // proportion.
    const QFont headerFont = scaledFont(font(), title2Scale, QFont::DemiBold);
    const int headerIconSize = QFontMetrics(headerFont).height();
    auto* gear = new QLabel;
    gear->setPixmap(symbolPixmap(QStringLiteral("gear"), headerIconColor, headerIconSize));
    header->addWidget(gear);
    QLabel* title = bodyLabel(tr("Settings"));
    title->setFont(headerFont);
    header->addWidget(title);
    header->addStretch(1);
    stack->addLayout(header);
    stack->addSpacing(10);

    stack->addWidget(section(tr("Appearance"), makeAppearanceBox(), font()));
    stack->addWidget(divider());
    stack->addWidget(section(tr("Default Output Directory"), makeOutputDirectoryBox(), font()));
    stack->addWidget(divider());
    stack->addWidget(section(tr("File Manager Integration"), makeFileManagerBox(), font()));
    stack->addStretch(1);

    auto* scroll = new QScrollArea;
    // The controls take focus and scroll into view; the area does not.
    scroll->setFocusPolicy(Qt::NoFocus);
    scrollFocusIntoView(scroll);
    scroll->setWidget(content);
    // Resizable so the content takes the viewport's width; with the horizontal bar off, wrapping
    // labels wrap instead of scrolling.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The viewport and content both use the Window role, so the scroll area shows the same
    // background as the view around it.
    scroll->viewport()->setBackgroundRole(QPalette::Window);
    content->setBackgroundRole(QPalette::Window);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->addWidget(scroll);
    // At least 480 × 480, and tall enough that the whole content shows at
    // that width without scrolling.
    const int contentWidth = 480 - 2 * 20;
    // With word-wrapped labels the stack's height depends on its width, so the height at 440 is
    // asked for. For example, 600 there gives a minimum of max(480, 640) = 640, while 300 gives
    // 480.
    const int contentHeight = stack->hasHeightForWidth() ? stack->totalHeightForWidth(contentWidth)
                                                         : stack->totalSizeHint().height();
    setMinimumSize(480, std::max(480, contentHeight + 2 * 20));

    // An appearance changed in any settings window reaches this one through the model, which
    // redraws the picker.
    connect(&model_, &SettingsViewModel::appearanceModeChanged, this,
        &SettingsView::showStoredAppearance);
    connect(&model_, &SettingsViewModel::defaultOutputDirectoryChanged, this, [this] {
        // Both the label and the button's description follow the shown folder.
        pathLabel_->setText(model_.defaultOutputDirectory());
        chooseButton_->setAccessibleDescription(model_.defaultOutputDirectory());
    });
    // Selects the stored appearance once at start; later changes arrive through the signal above.
    showStoredAppearance();
}

QWidget* SettingsView::makeAppearanceBox()
{
    QVBoxLayout* contents = nullptr;
    QWidget* box = sectionBox(contents);

    auto* row = new QHBoxLayout;
    QLabel* label = bodyLabel(tr("Theme:"));
    row->addWidget(label);
    // The picker's own label is empty on screen; "Theme" names the group
    // for assistive tools only.
    QStringList segments;
    // The segment order is allAppearanceModes' order, so a segment index maps back to the same
    // mode.
    for (AppearanceMode mode : allAppearanceModes())
        segments.append(rawValue(mode));
    themePicker_ = new SegmentedControl(tr("Theme"), segments);
    themePicker_->setMaximumWidth(200);
    label->setBuddy(themePicker_);
    connect(themePicker_, &SegmentedControl::picked, this, [this](int index) {
        // The picked index is turned back into a mode and stored as its raw text. For an index
        // outside the list, QList::value returns a default-constructed mode instead of failing.
        model_.setAppearanceMode(rawValue(allAppearanceModes().value(index)));
    });
    row->addWidget(themePicker_, 1);
    contents->addLayout(row);

    contents->addWidget(captionLabel(
        tr("Choose how Quorvane appears. System follows your desktop's appearance settings."),
        font()));
    return box;
}

QWidget* SettingsView::makeOutputDirectoryBox()
{
    QVBoxLayout* contents = nullptr;
    QWidget* box = sectionBox(contents);
    contents->addWidget(bodyLabel(tr("Default location for converted files:")));

    auto* pathRow = new RoundedSurface(6);
    auto* rowLayout = new QHBoxLayout(pathRow);
    rowLayout->setContentsMargins(12, 8, 12, 8);
    pathLabel_ = new SettingsFolderLabel;
    pathLabel_->setFont(scaledFont(font(), captionScale));
    pathLabel_->setForegroundRole(QPalette::PlaceholderText);
    // Filled from the model's shown folder, which starts as the fallback until viewShown reads the
    // stored one.
    pathLabel_->setText(model_.defaultOutputDirectory());
    rowLayout->addWidget(pathLabel_, 1);
    chooseButton_ = new QPushButton(tr("Choose..."));
    chooseButton_->setAccessibleName(tr("Choose..."));
    // Described by the folder it changes, as the main window's Change... is.
    chooseButton_->setAccessibleDescription(model_.defaultOutputDirectory());
    connect(
        chooseButton_, &QPushButton::clicked, this, &SettingsView::chooseDefaultOutputDirectory);
    rowLayout->addWidget(chooseButton_);
    contents->addWidget(pathRow);

    contents->addWidget(
        captionLabel(tr("This directory will be used as the default location for converted files "
                        "when 'Use source file directory' is disabled."),
            font()));
    return box;
}

QWidget* SettingsView::makeFileManagerBox()
{
    QVBoxLayout* contents = nullptr;
    QWidget* box = sectionBox(contents);
    auto* lines = new QVBoxLayout;
    lines->setSpacing(4);
    lines->addWidget(bodyLabel(
        tr("• Right-click media files in your file manager and select 'Open With > Quorvane'")));
    lines->addWidget(bodyLabel(tr("• Drag and drop files directly onto the app window")));
    lines->addWidget(
        bodyLabel(tr("• Use your file manager's actions for batch processing (coming soon)")));
    contents->addLayout(lines);
    contents->addWidget(captionLabel(
        tr("Supported formats: MP4, MOV, AVI, MKV, MP3, WAV, AIFF, FLAC, AAC, and more"), font()));
    return box;
}

void SettingsView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Each show makes the model apply the stored appearance and read the stored folder again. The
    // shown folder changes only here or through this view's own chooser.
    model_.viewShown();
}

void SettingsView::showStoredAppearance()
{
    const std::optional<AppearanceMode> mode = appearanceModeFromRawValue(model_.appearanceMode());
    // A stored text that is no appearance leaves every segment unselected.
    themePicker_->setChosen(mode ? int(allAppearanceModes().indexOf(*mode)) : -1);
}

void SettingsView::chooseDefaultOutputDirectory()
{
    // A click while the chooser is open does nothing, so each view has at most one chooser.
    if (folderChooser_)
        return;
    folderChooser_ = new QFileDialog(this);
    // The dialog deletes itself on close; the destroyed connection below then clears
    // folderChooser_, which allows a later chooser.
    folderChooser_->setAttribute(Qt::WA_DeleteOnClose);
    folderChooser_->setWindowModality(Qt::WindowModal);
    folderChooser_->setFileMode(QFileDialog::Directory);
    folderChooser_->setOption(QFileDialog::ShowDirsOnly);
    folderChooser_->setLabelText(
        QFileDialog::Accept, QString::fromLatin1(SettingsViewModel::chooserPrompt));
    folderChooser_->setDirectory(model_.defaultOutputDirectory());
    connect(folderChooser_, &QFileDialog::fileSelected, this,
        [this](const QString& path) { model_.defaultOutputDirectoryChosen(path); });
    connect(folderChooser_, &QObject::destroyed, this, [this] { folderChooser_ = nullptr; });
    // open() returns at once; the result arrives through fileSelected.
    folderChooser_->open();
}

} // namespace Quorvane
