/*
 * Builds a fixed-size, window-modal dialog showing one file's record. The static lines() turns the
 * record and a supplied time into ordered label and value pairs, and the constructor lays each
 * pair out as a DetailRow under a bold title, with a single default Close button. The record and
 * time are read once, so the dialog is a snapshot and does not follow later changes.
 */
#include "Quorvane/progress/FileDetailView.h"

#include "Quorvane/progress/ProgressTexts.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace Quorvane
{

namespace
{
// Caption size is 77% of the application font's point size, so it follows the user's font setting;
// a 13 pt base gives about 10 pt.
QFont captionFont(QFont::Weight weight = QFont::Normal)
{
    QFont font = QApplication::font();
    font.setPointSizeF(font.pointSizeF() * 0.77);
    font.setWeight(weight);
    return font;
}
} // namespace

DetailRow::DetailRow(const QString& label, const QString& value, QWidget* parent)
    : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    auto* labelText = new QLabel(label);
    labelText->setFont(captionFont());
    // The placeholder role dims the label so the value on the right stands out.
    labelText->setForegroundRole(QPalette::PlaceholderText);
    auto* valueText = new QLabel(value);
    valueText->setFont(captionFont(QFont::Medium));
    // Plain text keeps a file name that contains markup characters from being rendered as rich
    // text.
    for (QLabel* text : { labelText, valueText })
        text->setTextFormat(Qt::PlainText);
    row->addWidget(labelText);
    row->addStretch(1);
    row->addWidget(valueText);
    // Screen readers get the label as the row's name and the value as its description.
    setAccessibleName(label);
    setAccessibleDescription(value);
}

QList<std::pair<QString, QString>> FileDetailView::lines(
    const FileConversionProgress& record, const QDateTime& now)
{
    QList<std::pair<QString, QString>> lines;
    lines.append({ QStringLiteral("File Name"), record.fileName() });
    lines.append({ QStringLiteral("Status"), record.status.displayName() });
    lines.append({ QStringLiteral("Progress"), ProgressTexts::percent(record.progress) });
    // The elapsed line appears only when elapsedTime yields a value for the given time.
    if (const std::optional<double> elapsed = record.elapsedTime(now))
        lines.append(
            { QStringLiteral("Elapsed Time"), ProgressTexts::formatMinutesSeconds(*elapsed) });
    if (record.timeRemaining) {
        lines.append({ QStringLiteral("Time Remaining"),
            ProgressTexts::formatMinutesSeconds(*record.timeRemaining) });
    }
    lines.append({ QStringLiteral("Processing Speed"),
        ProgressTexts::oneDecimal(record.processingSpeed) + QStringLiteral(" MB/s") });
    lines.append({ QStringLiteral("Input Size"), ProgressTexts::byteCount(record.fileSize()) });
    // Output size is skipped until at least one byte exists, so a zero output is never listed.
    if (record.outputSize >= 1)
        lines.append(
            { QStringLiteral("Output Size"), ProgressTexts::byteCount(record.outputSize) });
    return lines;
}

FileDetailView::FileDetailView(
    const FileConversionProgress& record, const QDateTime& now, QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("File Details"));
    setWindowModality(Qt::WindowModal);
    setFixedSize(300, 400);

    auto* stack = new QVBoxLayout(this);
    stack->setSpacing(16);
    auto* title = new QLabel(QStringLiteral("File Details"));
    QFont titleFont = QApplication::font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.3);
    titleFont.setBold(true);
    title->setFont(titleFont);
    stack->addWidget(title);

    auto* rows = new QVBoxLayout;
    rows->setSpacing(8);
    for (const auto& [label, value] : lines(record, now))
        rows->addWidget(new DetailRow(label, value));
    stack->addLayout(rows);
    // The stretch takes up the spare height of the fixed 400 px dialog and pushes the button box
    // to the bottom.
    stack->addStretch(1);

    auto* buttons = new QDialogButtonBox;
    // With the reject role, both this button and Escape end in rejected(), which is connected to
    // reject() below.
    QPushButton* close = buttons->addButton(QStringLiteral("Close"), QDialogButtonBox::RejectRole);
    close->setAccessibleName(QStringLiteral("Close"));
    close->setDefault(true);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    stack->addWidget(buttons);
}

} // namespace Quorvane
