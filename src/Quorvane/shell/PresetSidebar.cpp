/*
 * Fills a list widget with every preset in the model's store and keeps the list's selection in
 * step with the model's selected identifier in both directions. Model to list: rebuildList and
 * showSelection run on the model's signals and set showingModel_, so the selection signals they
 * set off are not written back. List to model: selectionChosen sends the user's choice to
 * setSelectedPresetID. A custom delegate draws each row with its kind symbol, its elided name and
 * a format tag. Palette changes re-tint the header buttons and the row symbols.
 */
#include "Quorvane/shell/PresetSidebar.h"

#include "Quorvane/controls/ControlAccessibility.h"
#include "Quorvane/shell/PresetManagerModel.h"
#include "Quorvane/symbols/Symbols.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>

namespace Quorvane
{

namespace
{

const QColor rowAccent = QColor::fromRgbF(0.42f, 0.25f, 0.75f);
// Item data roles; each row carries its preset's id, format tag and audio flag.
constexpr int presetIDRole = Qt::UserRole;
constexpr int formatTextRole = Qt::UserRole + 1;
constexpr int isAudioRole = Qt::UserRole + 2;

// The container a preset's row names: "MP4"/"MOV" for a video preset with a
// video format, "WAV" etc. for an audio preset with an audio format, nothing
// when the record and its format disagree.
QString formatText(const AnyPreset& preset)
{
    // A video preset that has no video format returns empty; it does not fall through to the audio
    // branch.
    if (const VideoPreset* video = preset.videoPreset()) {
        if (const auto format = video->outputFormat.videoFormat())
            return rawValue(*format);
    } else if (const AudioPreset* audio = preset.audioPreset()) {
        if (const auto format = audio->outputFormat.audioFormat())
            return rawValue(*format).toUpper();
    }
    return {};
}

// A row: the kind's symbol, the name (elided) and the format text at the
// trailing edge in a smaller, secondary style.
class PresetRowDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
        const QModelIndex& index) const override
    {
        // Works on a copy filled from the index, so the caller's option is not changed.
        QStyleOptionViewItem opt(option);
        initStyleOption(&opt, index);
        const QWidget* widget = opt.widget;
        QStyle* style = widget ? widget->style() : nullptr;
        if (!style)
            return QStyledItemDelegate::paint(painter, option, index);

        // The selection spans the whole row; the content sits 6 pt inside it.
        style->drawPrimitive(QStyle::PE_PanelItemViewItem, &opt, painter, widget);
        // The highlight is drawn first over the full row; only then is the rect inset by 6 on each
        // side for the content.
        opt.rect.adjust(6, 0, -6, 0);

        const QString name = opt.text;
        // Measured while opt still has its text; the text is then cleared so that CE_ItemViewItem
        // draws the icon without the name, which is drawn by hand below.
        const QRect textRect = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, widget);
        opt.text.clear();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);

        // On a selected row the format tag uses the same highlighted colour as the name; otherwise
        // it uses the placeholder colour.
        const bool selected = opt.state & QStyle::State_Selected;
        const QPalette::ColorGroup group
            = (opt.state & QStyle::State_Active) ? QPalette::Active : QPalette::Inactive;
        const QColor primary
            = opt.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text);
        const QColor secondary
            = selected ? primary : opt.palette.color(group, QPalette::PlaceholderText);

        QFont small = opt.font;
        // The tag is 70% of the row font; 13 pt gives 9.1 pt.
        small.setPointSizeF(opt.font.pointSizeF() * 0.7);
        const QString format = index.data(formatTextRole).toString();
        const int formatWidth
            = format.isEmpty() ? 0 : QFontMetrics(small).horizontalAdvance(format) + 8;

        painter->save();
        QRect nameRect = textRect.adjusted(0, 0, -formatWidth, 0);
        painter->setFont(opt.font);
        painter->setPen(primary);
        painter->drawText(nameRect, Qt::AlignVCenter | Qt::AlignLeft,
            opt.fontMetrics.elidedText(name, Qt::ElideRight, nameRect.width()));
        if (!format.isEmpty()) {
            painter->setFont(small);
            painter->setPen(secondary);
            // Drawn right-aligned within the full text rect, so it sits inside the reserved strip.
            painter->drawText(textRect, Qt::AlignVCenter | Qt::AlignRight, format);
        }
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // Adds 4 to the style's row height.
        return QStyledItemDelegate::sizeHint(option, index) + QSize(0, 4);
    }
};

// A row's kind symbol in the accent, and in the highlighted-text colour on
// the selected row, whose highlight is the accent too.
QIcon rowSymbol(const QString& symbolName, const QColor& selectedColour)
{
    // symbolIcon gets both colours, so the icon can differ between normal and selected rows.
    return symbolIcon(symbolName, rowAccent, selectedColour);
}

} // namespace

PresetSidebar::PresetSidebar(PresetManagerModel& model, QWidget* parent)
    : QWidget(parent)
    , model_(model)
    , list_(new QListWidget(this))
{
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
    nameCurrentRowOnFocus(list_);
    keepCurrentRowOnlyWhileFocused(list_);

    auto* title = new QLabel(QStringLiteral("Presets"), this);
    QFont headline = title->font();
    headline.setBold(true);
    title->setFont(headline);
    title->setTextInteractionFlags(Qt::TextSelectableByMouse);

    // All three buttons are made before updateSymbols, which sets their icons. factoryResetButton_
    // is assigned last, which is why changeEvent checks it.
    addButton_ = makeSymbolButton(QStringLiteral("plus"), QStringLiteral("Add new preset"));
    removeButton_
        = makeSymbolButton(QStringLiteral("minus"), QStringLiteral("Remove selected preset"));
    factoryResetButton_ = makeSymbolButton(QStringLiteral("arrow.clockwise"),
        QStringLiteral("Factory reset - restore original presets"));
    updateSymbols();

    auto* header = new QHBoxLayout;
    header->setContentsMargins(16, 16, 16, 12);
    header->addWidget(title);
    header->addStretch(1);
    header->addWidget(addButton_);
    header->addWidget(removeButton_);
    header->addWidget(factoryResetButton_);

    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    divider->setForegroundRole(QPalette::Mid);

    list_->setAccessibleName(QStringLiteral("Presets"));
    list_->setFrameShape(QFrame::NoFrame);
    // Single selection, so selectedItems holds at most one row.
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setIconSize(QSize(16, 16));
    // Parented to the list, so it is deleted with the list.
    list_->setItemDelegate(new PresetRowDelegate(list_));
    list_->setSpacing(0);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(header);
    layout->addWidget(divider);
    // The list takes all the height below the header and the divider.
    layout->addWidget(list_, 1);

    // The header buttons act directly on the model; the list changes only through the model's
    // signals.
    connect(addButton_, &QToolButton::clicked, &model_, &PresetManagerModel::addNewPreset);
    connect(
        removeButton_, &QToolButton::clicked, &model_, &PresetManagerModel::deleteSelectedPreset);
    connect(factoryResetButton_, &QToolButton::clicked, &model_,
        &PresetManagerModel::requestFactoryReset);
    // The only path from a user's choice back to the model.
    connect(list_, &QListWidget::itemSelectionChanged, this, &PresetSidebar::selectionChosen);
    connect(&model_, &PresetManagerModel::presetsChanged, this, &PresetSidebar::rebuildList);
    connect(
        &model_, &PresetManagerModel::selectedPresetIDChanged, this, &PresetSidebar::showSelection);
    // Also runs showSelection, which sets the selection and the remove button's enabled state.
    rebuildList();
}

QToolButton* PresetSidebar::makeSymbolButton(const QString& symbol, const QString& help)
{
    // It has no icon until updateSymbols runs; the tooltip and the accessible name use the same
    // help text.
    auto* button = new QToolButton(this);
    button->setObjectName(symbol);
    button->setAutoRaise(true);
    // Auto-raised tool buttons still take focus, so Tab can reach them.
    button->setFocusPolicy(Qt::StrongFocus);
    button->setToolTip(help);
    button->setAccessibleName(help);
    button->setIconSize(QSize(16, 16));
    return button;
}

void PresetSidebar::updateSymbols()
{
    // The icons use the palette's WindowText colour and are redone on every palette change.
    const QColor primary = palette().color(QPalette::WindowText);
    addButton_->setIcon(themedSymbolIcon(QStringLiteral("plus"), primary));
    removeButton_->setIcon(themedSymbolIcon(QStringLiteral("minus"), primary));
    factoryResetButton_->setIcon(themedSymbolIcon(QStringLiteral("arrow.clockwise"), primary));
}

void PresetSidebar::changeEvent(QEvent* event)
{
    // The first palette change comes while the constructor sets the background.
    if (event->type() == QEvent::PaletteChange && factoryResetButton_) {
        updateSymbols();
        // The row icons depend on the palette's highlighted-text colour, so they are redone too.
        updateRowSymbols();
    }
    QWidget::changeEvent(event);
}

void PresetSidebar::rebuildList()
{
    // Clearing and refilling the list fires itemSelectionChanged; the flag keeps those signals
    // from being sent to the model.
    showingModel_ = true;
    list_->clear();
    // Rows follow the store's order, one per preset.
    for (const AnyPreset& preset : model_.presetStore().allPresets()) {
        auto* item = new QListWidgetItem(preset.name());
        item->setData(isAudioRole, preset.isAudio());
        item->setData(presetIDRole, preset.id());
        item->setData(formatTextRole, formatText(preset));
        item->setToolTip(preset.name());
        list_->addItem(item);
    }
    updateRowSymbols();
    // Cleared before showSelection, which sets and clears the flag on its own, then reselects the
    // row by id.
    showingModel_ = false;
    showSelection();
}

void PresetSidebar::updateRowSymbols()
{
    // Both icons are built once per call and shared by every row; isAudioRole picks which one a
    // row gets.
    const QColor selected = list_->palette().color(QPalette::HighlightedText);
    const QIcon audioSymbol = rowSymbol(QStringLiteral("music.note"), selected);
    const QIcon videoSymbol = rowSymbol(QStringLiteral("video"), selected);
    for (int row = 0; row < list_->count(); ++row) {
        QListWidgetItem* item = list_->item(row);
        item->setIcon(item->data(isAudioRole).toBool() ? audioSymbol : videoSymbol);
    }
}

void PresetSidebar::showSelection()
{
    showingModel_ = true;
    const std::optional<QUuid> selected = model_.selectedPresetID();
    QListWidgetItem* match = nullptr;
    // Linear search that stops at the first row with a matching id. With no selected id the loop
    // never runs.
    for (int row = 0; selected && row < list_->count(); ++row) {
        if (list_->item(row)->data(presetIDRole).toUuid() == *selected) {
            match = list_->item(row);
            break;
        }
    }
    if (match) {
        list_->setCurrentItem(match);
        list_->scrollToItem(match);
    } else {
        list_->clearSelection();
        list_->setCurrentItem(nullptr);
    }
    // Updated on every model selection change and every rebuild, so it follows the model's rule.
    removeButton_->setEnabled(model_.canRemovePreset());
    showingModel_ = false;
}

void PresetSidebar::selectionChosen()
{
    if (showingModel_)
        return;
    const QList<QListWidgetItem*> chosen = list_->selectedItems();
    // The list offers no empty choice: a click beside the rows keeps the selection.
    if (chosen.isEmpty()) {
        showSelection();
        return;
    }
    // Single selection mode makes the first chosen row the only one.
    model_.setSelectedPresetID(chosen.first()->data(presetIDRole).toUuid());
}

} // namespace Quorvane
