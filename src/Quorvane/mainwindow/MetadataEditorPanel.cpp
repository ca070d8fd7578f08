/*
 * Builds the collapsible metadata editor: a header with a disclosure button and the selection's
 * file count and format, and a body with the creation date choices and one line edit per
 * textFieldRows entry. Controls write to the model through its setters; fieldChanged brings
 * changes back, through refresh for header, visibility and date controls and through a per-row
 * compare for the text fields. Values from the model are set only when they differ from what is
 * shown, so a write that comes back changes nothing and starts no second round.
 */
#include "Quorvane/mainwindow/MetadataEditorPanel.h"

#include "Quorvane/controls/ControlAccessibility.h"
#include "Quorvane/controls/TextStyles.h"
#include "Quorvane/mainwindow/ContentView.h"

#include <QCheckBox>
#include <QDateTimeEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QToolButton>
#include <QVBoxLayout>

namespace Quorvane
{

namespace
{

using Field = ContentView::Field;

// One row of the Basic Information group: label, placeholder, the field the model reports it by,
// and member pointers to its getter and setter.
struct TextFieldRow {
    const char* label;
    const char* placeholder;
    Field field;
    const QString& (ContentView::*get)() const;
    void (ContentView::*set)(const QString&);
};

// The table's order is the order of the rows on screen and of textFields_; the fieldChanged
// handler pairs textFields_[i] with textFieldRows[i], so both must keep the same order.
const TextFieldRow textFieldRows[] = {
    { "Title:", "Enter title", Field::metadataTitle, &ContentView::metadataTitle,
        &ContentView::setMetadataTitle },
    { "Artist:", "Enter artist", Field::metadataArtist, &ContentView::metadataArtist,
        &ContentView::setMetadataArtist },
    { "Album:", "Enter album", Field::metadataAlbum, &ContentView::metadataAlbum,
        &ContentView::setMetadataAlbum },
    { "Genre:", "Enter genre", Field::metadataGenre, &ContentView::metadataGenre,
        &ContentView::setMetadataGenre },
    { "Year:", "Enter year", Field::metadataYear, &ContentView::metadataYear,
        &ContentView::setMetadataYear },
    { "Composer:", "Enter composer", Field::metadataComposer, &ContentView::metadataComposer,
        &ContentView::setMetadataComposer },
    { "Album Artist:", "Enter album artist", Field::metadataAlbumArtist,
        &ContentView::metadataAlbumArtist, &ContentView::setMetadataAlbumArtist },
    { "Comments:", "Enter comments", Field::metadataComments, &ContentView::metadataComments,
        &ContentView::setMetadataComments },
};

// The PlaceholderText role as foreground makes this text dimmer than ordinary labels.
QLabel* secondaryLabel(const QString& text, const QFont& font)
{
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

// The disclosure chevron, drawn in the text colour: pointing down while the
// panel is open, right while it is closed.
QIcon chevronIcon(bool down, const QColor& color)
{
    // Drawn at 24 by 24 and shown at 12 by 12 (the header's icon size), so the 3 pixel pen ends up
    // about 1.5 pixels wide.
    QPixmap pixmap(24, 24);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(color, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    // Down is an open V from (5,9) through (12,16) to (19,9); right is the same shape turned a
    // quarter, from (9,5) through (16,12) to (9,19).
    const QPolygonF points = down ? QPolygonF { { 5, 9 }, { 12, 16 }, { 19, 9 } }
                                  : QPolygonF { { 9, 5 }, { 16, 12 }, { 9, 19 } };
    painter.drawPolyline(points);
    return QIcon(pixmap);
}

QLabel* groupHeading(const char* text)
{
    auto* heading = new QLabel(QString::fromUtf8(text));
    QFont font = TextStyles::subheadline();
    font.setWeight(QFont::DemiBold);
    heading->setFont(font);
    return heading;
}

QCheckBox* checkbox(const QString& text, const QString& accessibleName)
{
    auto* box = new QCheckBox(text);
    box->setFont(TextStyles::caption());
    box->setAccessibleName(accessibleName);
    return box;
}

// For example "Album Artist:" becomes "Album Artist"; a label without a trailing colon comes back
// unchanged.
QString withoutColon(const char* label)
{
    QString text = QString::fromUtf8(label);
    if (text.endsWith(QLatin1Char(':')))
        text.chop(1);
    return text;
}

} // namespace

MetadataEditorPanel::MetadataEditorPanel(ContentView& model, QWidget* parent)
    : QWidget(parent)
    , model_(model)
{
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    // Header and body are made before the connection and refresh below, which use their member
    // widgets.
    stack->addWidget(makeHeader());
    stack->addWidget(makeBody());

    // Fields that refresh reads start it; every field, these included, then goes through the
    // text-field loop.
    connect(&model_, &ContentView::fieldChanged, this, [this](Field field) {
        switch (field) {
        case Field::isMetadataEditorExpanded:
        case Field::selectedFiles:
        case Field::detectedFileFormat:
        case Field::metadataKeepOriginalDate:
        case Field::metadataUseCustomDate:
        case Field::metadataWriteDateToFilename:
        case Field::metadataCustomCreationDate:
            refresh();
            break;
        default:
            break;
        }
        // setText only when the model's text differs, so an edit made in the field, once stored
        // and reported back, is not written again and the cursor stays where the user left it.
        for (qsizetype i = 0; i < textFields_.size(); ++i) {
            const TextFieldRow& row = textFieldRows[i];
            if (field == row.field && textFields_[i]->text() != (model_.*row.get)())
                textFields_[i]->setText((model_.*row.get)());
        }
    });
    // The starting state, since fieldChanged reports only later changes.
    refresh();
}

QWidget* MetadataEditorPanel::makeHeader()
{
    auto* header = new QWidget;
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(16, 8, 16, 8);

    headerButton_ = new QToolButton;
    // Before anything asks for its accessible interface (naming it does).
    setDisclosureExpanded(headerButton_, model_.isMetadataEditorExpanded());
    headerButton_->setText(QStringLiteral("Metadata Editor"));
    headerButton_->setAccessibleName(QStringLiteral("Metadata Editor"));
    headerButton_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    headerButton_->setAutoRaise(true);
    headerButton_->setFont(TextStyles::headline());
    headerButton_->setIconSize(QSize(12, 12));
    headerButton_->setFocusPolicy(Qt::StrongFocus);
    // The button only asks the model to toggle; the new state comes back through fieldChanged and
    // refresh, which redraws the chevron and shows or hides the body.
    connect(headerButton_, &QToolButton::clicked, &model_, &ContentView::toggleMetadataEditor);
    row->addWidget(headerButton_);
    row->addStretch(1);

    // Count and format share one widget, so refresh can hide both when no file is selected.
    selectionInfo_ = new QWidget;
    auto* info = new QVBoxLayout(selectionInfo_);
    info->setContentsMargins(0, 0, 0, 0);
    info->setSpacing(2);
    countLabel_ = secondaryLabel(QString(), TextStyles::caption());
    formatLabel_ = secondaryLabel(QString(), TextStyles::caption2());
    info->addWidget(countLabel_, 0, Qt::AlignRight);
    info->addWidget(formatLabel_, 0, Qt::AlignRight);
    row->addWidget(selectionInfo_);
    return header;
}

QWidget* MetadataEditorPanel::makeBody()
{
    body_ = new QWidget;
    auto* stack = new QVBoxLayout(body_);
    stack->setContentsMargins(16, 0, 16, 16);
    stack->setSpacing(16);

    // Creation date.
    auto* dateGroup = new QVBoxLayout;
    dateGroup->setSpacing(12);
    dateGroup->addWidget(groupHeading("Creation Date"));
    auto* dateChoices = new QVBoxLayout;
    dateChoices->setSpacing(8);

    auto* keepRow = new QHBoxLayout;
    keepOriginalDate_
        = checkbox(QStringLiteral("Keep Original Date"), QStringLiteral("Keep Original Date"));
    keepRow->addWidget(keepOriginalDate_);
    keepRow->addWidget(secondaryLabel(QStringLiteral("(if available)"), TextStyles::caption2()));
    keepRow->addStretch(1);
    dateChoices->addLayout(keepRow);
    // Toggles go straight to the model; refresh's setChecked emits toggled only when the state
    // changes, so a value from the model does not loop back.
    connect(
        keepOriginalDate_, &QCheckBox::toggled, &model_, &ContentView::setMetadataKeepOriginalDate);

    useCustomDate_ = checkbox(QStringLiteral("Set Custom Date"), QStringLiteral("Set Custom Date"));
    dateChoices->addWidget(useCustomDate_);
    connect(useCustomDate_, &QCheckBox::toggled, &model_, &ContentView::setMetadataUseCustomDate);

    // Indented 16 pixels under Set Custom Date; refresh shows it only while a custom date is used
    // and Keep Original Date is off.
    customDateRow_ = new QWidget;
    auto* customStack = new QVBoxLayout(customDateRow_);
    customStack->setContentsMargins(16, 0, 0, 0);
    customStack->setSpacing(4);
    customStack->addWidget(secondaryLabel(QStringLiteral("Custom Date:"), TextStyles::caption2()));
    customDate_ = new QDateTimeEdit;
    customDate_->setCalendarPopup(true);
    customDate_->setDisplayFormat(QStringLiteral("d MMM yyyy HH:mm"));
    customDate_->setMinimumDateTime(QDateTime(QDate(100, 1, 1), QTime(0, 0)));
    customDate_->setMaximumDateTime(QDateTime(QDate(9999, 12, 31), QTime(23, 59)));
    customDate_->setAccessibleName(QStringLiteral("Creation Date"));
    customDate_->setToolTip(QStringLiteral("Creation Date"));
    customStack->addWidget(customDate_, 0, Qt::AlignLeft);
    dateChoices->addWidget(customDateRow_);
    connect(customDate_, &QDateTimeEdit::dateTimeChanged, this, [this](const QDateTime& date) {
        // The picker shows minutes: keep the model's seconds while the
        // shown minute is unchanged.
        const QDateTime current = model_.metadataCustomCreationDate();
        // Compared to the minute: if the model holds 14:05:37 and the picker reports 14:05:00,
        // both read 202x…1405, nothing is written and the 37 seconds stay.
        if (current.toString(QStringLiteral("yyyyMMddHHmm"))
            != date.toString(QStringLiteral("yyyyMMddHHmm")))
            model_.setMetadataCustomCreationDate(date);
    });

    writeDateToFilename_ = checkbox(
        QStringLiteral("Write Date to Filename"), QStringLiteral("Write Date to Filename"));
    dateChoices->addWidget(writeDateToFilename_);
    connect(writeDateToFilename_, &QCheckBox::toggled, &model_,
        &ContentView::setMetadataWriteDateToFilename);
    dateGroup->addLayout(dateChoices);
    stack->addLayout(dateGroup);

    // Basic information.
    auto* infoGroup = new QVBoxLayout;
    infoGroup->setSpacing(12);
    infoGroup->addWidget(groupHeading("Basic Information"));
    auto* rows = new QVBoxLayout;
    rows->setSpacing(8);
    // One row per table entry, in table order; the labels' fixed width of 80 lines the fields up.
    for (const TextFieldRow& spec : textFieldRows) {
        auto* row = new QHBoxLayout;
        auto* label = new QLabel(QString::fromUtf8(spec.label));
        label->setFixedWidth(80);
        auto* field = new QLineEdit;
        field->setPlaceholderText(QString::fromUtf8(spec.placeholder));
        field->setAccessibleName(withoutColon(spec.label));
        field->setText((model_.*spec.get)());
        label->setBuddy(field);
        nameLabelWithoutColon(label);
        row->addWidget(label);
        row->addWidget(field, 1);
        rows->addLayout(row);
        // The setter and the model pointer are copied into the lambda, so it does not depend on
        // the loop variable; with the model as context the connection goes away when the model
        // does.
        const auto setter = spec.set;
        ContentView* model = &model_;
        // Any change of the text, not only typed keys: dictation, braille
        // input and other assistive tools set the whole text at once. The
        // model's own updates come back here unchanged and change nothing.
        connect(field, &QLineEdit::textChanged, model,
            [model, setter](const QString& text) { (model->*setter)(text); });
        // Appended in table order, so index i matches textFieldRows[i].
        textFields_.append(field);
    }
    infoGroup->addLayout(rows);
    stack->addLayout(infoGroup);
    return body_;
}

void MetadataEditorPanel::refresh()
{
    const bool expanded = model_.isMetadataEditorExpanded();
    // The chevron is drawn anew on each refresh in the current WindowText colour, pointing down
    // while expanded.
    headerButton_->setIcon(chevronIcon(expanded, palette().color(QPalette::WindowText)));
    body_->setVisible(expanded);
    setDisclosureExpanded(headerButton_, expanded);

    // With three files selected the count reads "3 file(s) selected"; with none the whole info
    // block hides, and the format line hides while no format is detected.
    const qsizetype count = model_.selectedFiles().size();
    selectionInfo_->setVisible(count > 0);
    countLabel_->setText(QString::number(count) + QStringLiteral(" file(s) selected"));
    formatLabel_->setText(model_.detectedFileFormat());
    formatLabel_->setVisible(!model_.detectedFileFormat().isEmpty());

    // Keep Original Date wins: while it is checked Set Custom Date is disabled and the date row
    // hidden, though its check still shows the model's value.
    const bool keep = model_.metadataKeepOriginalDate();
    keepOriginalDate_->setChecked(keep);
    useCustomDate_->setChecked(model_.metadataUseCustomDate());
    useCustomDate_->setEnabled(!keep);
    customDateRow_->setVisible(model_.metadataUseCustomDate() && !keep);
    const QDateTime date = model_.metadataCustomCreationDate();
    // The same minute compare as the dateTimeChanged handler, so a model date differing only in
    // seconds does not reset the picker.
    if (customDate_->dateTime().toString(QStringLiteral("yyyyMMddHHmm"))
        != date.toString(QStringLiteral("yyyyMMddHHmm")))
        customDate_->setDateTime(date);
    writeDateToFilename_->setChecked(model_.metadataWriteDateToFilename());
}

} // namespace Quorvane
