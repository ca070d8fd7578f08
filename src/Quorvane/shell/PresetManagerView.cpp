/*
 * Builds the preset manager's content: a splitter with the sidebar on the left and, on the right,
 * a scroll area whose pane holds either the editor (a header row over the form) or a centred
 * placeholder. The view owns the PresetManagerModel, and the sidebar, the form and the header
 * buttons all act on that one model. The model's presetsChanged and selectedPresetIDChanged
 * signals switch between editor and placeholder. A non-spontaneous show reports to the model, and
 * palette changes recolour the Delete button.
 */
#include "Quorvane/shell/PresetManagerView.h"

#include "Quorvane/controls/FocusFollowingScroll.h"
#include "Quorvane/controls/ProminentButton.h"
#include "Quorvane/shell/MessageBoxConfirmation.h"
#include "Quorvane/shell/PresetEditorForm.h"
#include "Quorvane/shell/PresetManagerModel.h"
#include "Quorvane/shell/PresetSidebar.h"
#include "Quorvane/symbols/Symbols.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QShowEvent>
#include <QSplitter>
#include <QVBoxLayout>

namespace Quorvane
{

namespace
{

// Shared by the header's symbol and its Save button, so both carry one colour.
const QColor headerAccent(107, 64, 191);
// Title size as a factor of the base font; a 13 pt base gives 16.9 pt.
constexpr double title2Scale = 1.3;

// Works on a copy, so the widget's own font is left unchanged.
QFont title2Font(const QFont& base, QFont::Weight weight)
{
    QFont font = base;
    font.setPointSizeF(base.pointSizeF() * title2Scale);
    font.setWeight(weight);
    return font;
}

// The label doubles as object name and accessible name, so the button can be found by its visible
// text. Auto-default is off so that focusing it does not make it the button that Return presses.
QPushButton* makeButton(const QString& text, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(text);
    button->setAutoDefault(false);
    button->setAccessibleName(text);
    return button;
}

} // namespace

PresetManagerView::PresetManagerView(PresetStore& store, ConfirmationHook confirm, QWidget* parent)
    : QWidget(parent)
{
    // An empty hook is replaced before the model is built, so the model always receives a usable
    // confirmation.
    if (!confirm)
        confirm = messageBoxConfirmation(this);
    // Parented to the view, so it lives exactly as long as the view. It is created before the
    // sidebar and the form, which both hold references to it.
    model_ = new PresetManagerModel(store, std::move(confirm), this);

    setMinimumSize(700, 550);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);

    // Kept between 250 and 300 wide; splitter stretch 0 leaves any extra width to the editor side.
    sidebar_ = new PresetSidebar(*model_);
    sidebar_->setMinimumWidth(250);
    sidebar_->setMaximumWidth(300);

    auto* pane = new QWidget;
    pane->setBackgroundRole(QPalette::Window);
    auto* paneLayout = new QVBoxLayout(pane);
    paneLayout->setContentsMargins(20, 20, 20, 20);
    paneLayout->setSpacing(20);

    // Header and form are hidden together whenever nothing is selected.
    editorContent_ = new QWidget;
    auto* editorLayout = new QVBoxLayout(editorContent_);
    editorLayout->setContentsMargins(0, 0, 0, 0);
    editorLayout->setSpacing(10);
    editorLayout->addWidget(makeEditorHeader());
    form_ = new PresetEditorForm(*model_);
    editorLayout->addWidget(form_);
    paneLayout->addWidget(editorContent_);

    placeholder_ = new QWidget;
    auto* placeholderLayout = new QVBoxLayout(placeholder_);
    auto* placeholderText = new QLabel(QStringLiteral("Select a preset to edit"));
    placeholderText->setObjectName(QStringLiteral("placeholder"));
    placeholderText->setFont(title2Font(font(), QFont::Normal));
    placeholderText->setForegroundRole(QPalette::PlaceholderText);
    placeholderText->setAlignment(Qt::AlignCenter);
    placeholderText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    placeholderLayout->addStretch(1);
    placeholderLayout->addWidget(placeholderText);
    placeholderLayout->addStretch(1);
    // Stretch 1 lets the placeholder fill the pane's height, and the stretches around the label
    // centre it vertically.
    paneLayout->addWidget(placeholder_, 1);
    paneLayout->addStretch(0);

    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("editorScrollArea"));
    // The form's controls take focus and scroll into view; the area does not.
    scroll->setFocusPolicy(Qt::NoFocus);
    scrollFocusIntoView(scroll);
    // Resizable, so the pane follows the viewport's width and only scrolls vertically.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setBackgroundRole(QPalette::Window);
    // At least 400 wide; no minimum height beyond the window's own 550, so
    // the scroll area is never cut off below the window's edge.
    scroll->setMinimumWidth(400);
    scroll->setWidget(pane);

    auto* split = new QSplitter(Qt::Horizontal);
    // Neither side can be dragged down to zero width.
    split->setChildrenCollapsible(false);
    split->addWidget(sidebar_);
    split->addWidget(scroll);
    split->setStretchFactor(0, 0);
    split->setStretchFactor(1, 1);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(split);

    // A change to the preset list can remove the selected preset, so both signals recheck the
    // selection.
    connect(model_, &PresetManagerModel::presetsChanged, this,
        &PresetManagerView::showEditorOrPlaceholder);
    connect(model_, &PresetManagerModel::selectedPresetIDChanged, this,
        &PresetManagerView::showEditorOrPlaceholder);
    // Sets the initial state, because neither signal has fired yet.
    showEditorOrPlaceholder();
}

QWidget* PresetManagerView::makeEditorHeader()
{
    auto* header = new QWidget;
    auto* layout = new QHBoxLayout(header);
    layout->setContentsMargins(0, 0, 0, 0);

    const QFont titleFont = title2Font(font(), QFont::DemiBold);
    // The symbol is as tall as one line of the title font, so icon and text line up.
    const int iconSize = QFontMetrics(titleFont).height();
    auto* icon = new QLabel;
    icon->setPixmap(symbolPixmap(QStringLiteral("slider.horizontal.3"), headerAccent, iconSize));
    auto* title = new QLabel(QStringLiteral("Edit Preset"));
    title->setFont(titleFont);
    title->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* save = new ProminentButton(
        QStringLiteral("Save"), headerAccent, ProminentButton::Size::regular, header);
    save->setObjectName(save->text());
    QPushButton* duplicate = makeButton(QStringLiteral("Duplicate"), header);
    QPushButton* remove = makeButton(QStringLiteral("Delete"), header);
    // Stored before updateDeleteColour, which dereferences it, and kept for later palette changes.
    deleteButton_ = remove;
    updateDeleteColour();

    layout->addWidget(icon);
    layout->addWidget(title);
    layout->addStretch(1);
    layout->addWidget(save);
    layout->addWidget(duplicate);
    layout->addWidget(remove);

    connect(save, &QPushButton::clicked, model_, &PresetManagerModel::savePreset);
    // The stored preset is copied, not the unsaved edits.
    connect(duplicate, &QPushButton::clicked, model_, [this]() {
        // Does nothing when no preset is selected.
        if (const auto preset = model_->selectedPreset())
            model_->duplicateSelectedPreset(*preset);
    });
    connect(remove, &QPushButton::clicked, model_, &PresetManagerModel::deleteSelectedPreset);
    return header;
}

void PresetManagerView::showEditorOrPlaceholder()
{
    // The editor is shown exactly when the model has a selected preset.
    const bool editing = model_->selectedPreset().has_value();
    editorContent_->setVisible(editing);
    placeholder_->setVisible(!editing);
}

void PresetManagerView::updateDeleteColour()
{
    // A red label, a little lighter on dark backgrounds to stay readable.
    const bool dark = palette().color(QPalette::Window).lightness() < 128;
    // Starts from the view's palette, so every role except ButtonText follows it.
    QPalette destructive = palette();
    destructive.setColor(QPalette::ButtonText, dark ? QColor(255, 105, 97) : QColor(215, 0, 21));
    deleteButton_->setPalette(destructive);
}

void PresetManagerView::changeEvent(QEvent* event)
{
    // A palette change can arrive while the constructor is still running, before the header exists
    // and while deleteButton_ is still null.
    if (event->type() == QEvent::PaletteChange && deleteButton_)
        updateDeleteColour();
    QWidget::changeEvent(event);
}

void PresetManagerView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Only a show made by the program counts, not one coming from the window system such as a
    // restore; the model then selects its first preset if nothing is selected.
    if (!event->spontaneous())
        model_->viewAppeared();
}

} // namespace Quorvane
