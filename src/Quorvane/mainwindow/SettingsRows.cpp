/*
 * Builds the small widgets the settings cards are assembled from: an accent palette on a control,
 * plain-text labels, label-and-control rows, a smaller font and a horizontal divider. Each maker
 * returns a new widget with no parent, so the layout it is added to takes ownership. The two
 * setters change the control passed in.
 */
#include "Quorvane/mainwindow/SettingsRows.h"

#include "Quorvane/controls/ControlAccessibility.h"

#include "Quorvane/controls/TextStyles.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace Quorvane
{

void applyAccentTint(QWidget* control)
{
    // Copies the control's own palette and replaces only the two selection roles, so any other
    // palette changes on the control are kept.
    QPalette palette = control->palette();
    palette.setColor(QPalette::Highlight, TextStyles::accentColor());
    palette.setColor(QPalette::HighlightedText, Qt::white);
    control->setPalette(palette);
}

QLabel* makeTextLabel(const QString& text, const QFont& font, bool secondary)
{
    auto* label = new QLabel(text);
    // Plain text keeps label text from being read as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    if (secondary)
        label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

QWidget* makeSettingsRow(const QString& labelText, QWidget* control)
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* label = makeTextLabel(labelText, QApplication::font());
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // The buddy lets a mnemonic in the label text move focus to the control.
    label->setBuddy(control);
    nameLabelWithoutColon(label);
    layout->addWidget(label, 0, Qt::AlignVCenter);
    // The stretch pushes the control to the trailing edge however wide the row grows.
    layout->addStretch(1);
    layout->addWidget(control, 0, Qt::AlignVCenter);
    return row;
}

void useCompactFont(QWidget* control)
{
    QFont small = control->font();
    // Scales the current size by 0.85; for example, 13 pt becomes 11.05 pt.
    small.setPointSizeF(small.pointSizeF() * 0.85);
    control->setFont(small);
}

QWidget* makeDivider(int margin)
{
    auto* holder = new QWidget;
    auto* layout = new QVBoxLayout(holder);
    // The margin pads only above and below the line, never at the sides.
    layout->setContentsMargins(0, margin, 0, margin);
    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setForegroundRole(QPalette::Mid);
    layout->addWidget(line);
    return holder;
}

} // namespace Quorvane
