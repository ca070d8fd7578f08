#include "Quorvane/shell/HelpView.h"

#include "Quorvane/controls/ControlAccessibility.h"
#include "Quorvane/controls/FocusIndicator.h"
#include "Quorvane/controls/SpokenNotice.h"
#include "Quorvane/symbols/Symbols.h"

#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QSplitter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace Quorvane
{

namespace
{

const QColor accentColor = QColor::fromRgbF(0.42f, 0.25f, 0.75f);
constexpr int sidebarIconSize = 20;
constexpr int sectionRole = Qt::UserRole;

QFont scaledFont(const QFont& base, qreal factor, QFont::Weight weight)
{
    QFont font = base;
    font.setPointSizeF(base.pointSizeF() * factor);
    font.setWeight(weight);
    return font;
}

// The section's text, read-only; a ring inside its frame shows when it has
// the keyboard focus (the style marks a focused text area by no more than a
// faint change of its frame).
class HelpText : public QTextEdit
{
public:
    using QTextEdit::QTextEdit;

protected:
    bool event(QEvent* event) override
    {
        const bool handled = QTextEdit::event(event);
        if (event->type() == QEvent::Paint && hasFocus()) {
            QPainter painter(this);
            painter.setRenderHint(QPainter::Antialiasing);
            drawFocusRing(&painter, QRectF(rect()), focusIndicatorColor(palette()));
        }
        return handled;
    }
    void focusInEvent(QFocusEvent* event) override
    {
        QTextEdit::focusInEvent(event);
        update();
    }
    void focusOutEvent(QFocusEvent* event) override
    {
        QTextEdit::focusOutEvent(event);
        update();
    }
};

// The list of sections. Qt 6.4's list view tells assistive tools that its
// current row has the focus whenever the row changes, also while the focus
// is in the search field: a screen reader then left the field for the list
// as each letter filtered it. The row is announced only while the list has
// the focus.
class SectionList : public QListWidget
{
public:
    using QListWidget::QListWidget;

protected:
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override
    {
        if (hasFocus())
            QListWidget::currentChanged(current, previous);
        else
            QAbstractItemView::currentChanged(current, previous);
    }
};

} // namespace

HelpView::HelpView(QWidget* parent)
    : QWidget(parent)
{
    // Sidebar: "Help", the search field and the list of sections.
    auto* sidebar = new QWidget;
    auto* sidebarLayout = new QVBoxLayout(sidebar);
    sidebarLayout->setContentsMargins(12, 12, 6, 12);
    sidebarLayout->setSpacing(8);
    auto* sidebarTitle = new QLabel(tr("Help"));
    sidebarTitle->setFont(scaledFont(font(), 1.0, QFont::Bold));
    sidebarLayout->addWidget(sidebarTitle);

    searchField_ = new QLineEdit;
    searchField_->setPlaceholderText(tr("Search help topics"));
    searchField_->setAccessibleName(tr("Search help topics"));
    searchField_->setClearButtonEnabled(true);
    // The clear button shows an icon only; it is named by what it does.
    for (QToolButton* clear : searchField_->findChildren<QToolButton*>()) {
        clear->setToolTip(tr("Clear search"));
        clear->setAccessibleName(tr("Clear search"));
    }
    sidebarLayout->addWidget(searchField_);
    noMatchesNotice_ = new SpokenNotice(sidebar);

    sectionList_ = new SectionList;
    nameCurrentRowOnFocus(sectionList_);
    keepCurrentRowOnlyWhileFocused(sectionList_);
    sectionList_->setAccessibleName(tr("Help"));
    sectionList_->setIconSize(QSize(sidebarIconSize, sidebarIconSize));
    sectionList_->setSpacing(2);
    sidebarLayout->addWidget(sectionList_, 1);

    // Detail: the section's title, "Done" at the trailing edge, the text.
    auto* detail = new QWidget;
    auto* detailLayout = new QVBoxLayout(detail);
    detailLayout->setContentsMargins(6, 12, 12, 12);
    detailLayout->setSpacing(8);
    auto* toolbar = new QHBoxLayout;
    detailTitle_ = new QLabel;
    detailTitle_->setTextFormat(Qt::PlainText);
    detailTitle_->setFont(scaledFont(font(), 1.0, QFont::Bold));
    toolbar->addWidget(detailTitle_, 1);
    doneButton_ = new QPushButton(tr("Done"));
    doneButton_->setAccessibleName(tr("Done"));
    toolbar->addWidget(doneButton_);
    detailLayout->addLayout(toolbar);

    detailText_ = new HelpText;
    detailText_->setReadOnly(true);
    detailText_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    detailText_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    detailText_->document()->setDocumentMargin(16);
    detailLayout->addWidget(detailText_, 1);

    auto* splitter = new QSplitter(Qt::Horizontal);
    splitter->addWidget(sidebar);
    splitter->addWidget(detail);
    splitter->setChildrenCollapsible(false);
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({ 200, 400 });
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(splitter);

    connect(searchField_, &QLineEdit::textChanged, &model_, &HelpViewModel::setSearchText);
    connect(&model_, &HelpViewModel::searchTextChanged, this, &HelpView::rebuildSidebar);
    connect(sectionList_, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* item) {
        if (item)
            model_.setSelectedSection(static_cast<HelpSection>(item->data(sectionRole).toInt()));
    });
    connect(&model_, &HelpViewModel::selectedSectionChanged, this, [this] {
        showSelectedSectionInSidebar();
        rebuildDetail();
    });
    connect(doneButton_, &QPushButton::clicked, this, &HelpView::dismissHelp);
    rebuildSidebar();
    rebuildDetail();
}

QString HelpView::noMatchingTopicsText()
{
    return tr("no matching topics");
}

void HelpView::dismissHelp()
{
    window()->close();
}

// Escape that the focused control let pass clears a search first; with no
// search it goes on to the window, which closes.
void HelpView::keyPressEvent(QKeyEvent* event)
{
    if (event->matches(QKeySequence::Cancel) && !searchField_->text().isEmpty()) {
        searchField_->clear();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void HelpView::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // The icons and the secondary text are drawn in fixed colours per
    // appearance; redraw them when the appearance changes.
    if (event->type() == QEvent::PaletteChange) {
        rebuildSidebar();
        rebuildDetail();
    }
}

void HelpView::rebuildSidebar()
{
    const QSignalBlocker blocker(sectionList_);
    sectionList_->clear();
    for (HelpSection section : model_.filteredSections()) {
        // Accent on the list, the highlighted-text colour on the selected
        // row, whose background is the accent.
        const QIcon icon = symbolIcon(
            helpSectionSymbol(section), accentColor, palette().color(QPalette::HighlightedText));
        auto* item = new QListWidgetItem(icon, helpSectionTitle(section));
        item->setData(sectionRole, static_cast<int>(section));
        sectionList_->addItem(item);
    }
    // The empty list shows nothing (no placeholder row); a screen reader is
    // told why through the description of the list and the search field,
    // and hears it once when a search stops matching.
    const QString noMatches = sectionList_->count() == 0 ? noMatchingTopicsText() : QString();
    if (noMatches != searchField_->accessibleDescription()) {
        noMatchesNotice_->say(noMatches);
        sectionList_->setAccessibleDescription(noMatches);
        searchField_->setAccessibleDescription(noMatches);
    }
    showSelectedSectionInSidebar();
}

void HelpView::showSelectedSectionInSidebar()
{
    const QSignalBlocker blocker(sectionList_);
    for (int row = 0; row < sectionList_->count(); ++row) {
        QListWidgetItem* item = sectionList_->item(row);
        if (item->data(sectionRole).toInt() == static_cast<int>(model_.selectedSection())) {
            sectionList_->setCurrentItem(item);
            return;
        }
    }
    // The filter hides the selected section: no row is selected, the
    // detail still shows it.
    sectionList_->setCurrentItem(nullptr);
    sectionList_->clearSelection();
}

void HelpView::rebuildDetail()
{
    const HelpSection section = model_.selectedSection();
    const HelpSectionContent content = helpSectionContent(section);
    detailTitle_->setText(helpSectionTitle(section));
    detailText_->setAccessibleName(helpSectionTitle(section));

    // Built through a cursor from plain strings, so nothing in the texts is
    // read as markup: "**Audio Input:**" keeps its asterisks.
    detailText_->clear();
    QTextCursor cursor(detailText_->document());
    const QFont body = font();
    bool firstBlock = true;
    auto addBlock
        = [&](const QString& text, const QFont& blockFont, qreal spaceAbove, const QColor& color) {
              QTextBlockFormat blockFormat;
              blockFormat.setTopMargin(firstBlock ? 0 : spaceAbove);
              QTextCharFormat charFormat;
              charFormat.setFont(blockFont);
              if (color.isValid())
                  charFormat.setForeground(color);
              if (firstBlock)
                  cursor.setBlockFormat(blockFormat);
              else
                  cursor.insertBlock(blockFormat);
              cursor.setBlockCharFormat(charFormat);
              cursor.insertText(text, charFormat);
              firstBlock = false;
          };

    if (!content.heading.isEmpty())
        addBlock(content.heading, scaledFont(body, 1.7, QFont::Bold), 0, {});
    if (!content.subtitle.isEmpty())
        addBlock(content.subtitle, scaledFont(body, 0.85, QFont::Normal), 4,
            palette().color(QPalette::PlaceholderText));
    for (const HelpSubsection& subsection : content.subsections) {
        addBlock(subsection.title, scaledFont(body, 1.0, QFont::DemiBold), 16, {});
        const QStringList bodyLines = subsection.body.split(QLatin1Char('\n'));
        for (int i = 0; i < bodyLines.size(); ++i)
            addBlock(bodyLines.at(i), body, i == 0 ? 8 : 2, {});
    }
    detailText_->moveCursor(QTextCursor::Start);
}

} // namespace Quorvane
